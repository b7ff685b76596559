#pragma once
// Helpers of the reliability tests: a message check. The scratch folder whose whole contents can be
// taken as a snapshot is support/test_files.h's ScratchFolder.

#include <gtest/gtest.h>

#include <string>

#include "io/atomic_file.h"

namespace qbem::testing {

inline ::testing::AssertionResult HasFragment(const std::string& message, const std::string& fragment) {
  if (message.find(fragment) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "message \"" << message << "\" lacks \"" << fragment << "\"";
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
