// The libFuzzer entry point of one fuzz target (QBEM_FUZZ_TARGET names it): a target's complaint
// is printed and aborts the run, so libFuzzer saves the input as a crash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem =
      qbem::fuzz::QBEM_FUZZ_TARGET(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "fuzz target failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
