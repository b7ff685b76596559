#pragma once
// Helpers of the reliability tests: a message check. The scratch folder whose whole contents can be
// taken as a snapshot is support/test_files.h's ScratchFolder.

#include <gtest/gtest.h>

#include <string>

namespace qbem::testing {

inline ::testing::AssertionResult HasFragment(const std::string& message, const std::string& fragment) {
  if (message.find(fragment) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "message \"" << message << "\" lacks \"" << fragment << "\"";
}

}  // namespace qbem::testing
