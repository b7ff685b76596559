#pragma once
// Helpers of the field data tests: field data files made from a function of the grid point (by
// the one writer, support/field_file_writer.h), and the message check.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "support/field_file_writer.h"
#include "support/messages.h"

namespace qbem::testing {

// The text of a field data file of n x n points whose pair at (i, j) is value(i, j), header "n,n".
inline std::string FieldText(int n, const std::function<std::pair<double, double>(int, int)>& value) {
  return FieldFileText(n, value, {.first_item = std::to_string(n)});
}

}  // namespace qbem::testing
