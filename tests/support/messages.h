#pragma once
// The check of a message: whether it holds a fragment, and, when it does not, the whole message
// and the fragment it lacks in the failure.

#include <gtest/gtest.h>

#include <string_view>

namespace qbem::testing {

inline ::testing::AssertionResult Contains(std::string_view message, std::string_view fragment) {
  if (message.find(fragment) != std::string_view::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "message \"" << message << "\" lacks \"" << fragment << "\"";
}

}  // namespace qbem::testing
