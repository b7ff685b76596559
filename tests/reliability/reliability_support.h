#pragma once
// Helpers of the reliability tests: the message check, the message of a failure, named
// temporaries (the file size limit is support/file_size_limit.h). The scratch folder whose whole contents can
// be taken as a snapshot is support/test_files.h's ScratchFolder.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/error.h"
#include "io/atomic_file.h"
#include "support/file_size_limit.h"
#include "support/messages.h"

namespace qbem::testing {

// The message of the Error that `run` throws, or "(no error)".
inline std::string FailureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Temporaries with names for the life of the guard, where the file system would give unnamed ones.
class NamedTemporaries {
 public:
  NamedTemporaries() { AllowUnnamedTemporaries(false); }
  ~NamedTemporaries() { AllowUnnamedTemporaries(true); }
  NamedTemporaries(const NamedTemporaries&) = delete;
  NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

}  // namespace qbem::testing
