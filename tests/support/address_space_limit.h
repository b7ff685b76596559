#pragma once
// The address space of a forked child limited to what it has mapped now, so that its next
// allocation of any size fails: memory that runs out at a chosen place. For children only (the
// limit lasts as long as the process).

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace qbem::testing {

inline void LimitAddressSpaceToWhatIsMapped() {
  std::ifstream status("/proc/self/status");
  std::string word;
  rlim_t size_kb = 0;
  while (status >> word) {
    if (word == "VmSize:" && status >> size_kb) break;
  }
  const rlimit limit{size_kb * 1024, size_kb * 1024};
  ::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace qbem::testing
