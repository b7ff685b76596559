#pragma once
// Helpers of the field data tests: field data files made from a function of the grid point, and
// the message check.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "core/number.h"
#include "support/messages.h"

namespace qbem::testing {

// The text of a field data file of n x n points whose pair at (i, j) is value(i, j), one pair a
// line with CR LF, header "n,n".
inline std::string FieldText(int n, const std::function<std::pair<double, double>(int, int)>& value) {
  std::string text = std::to_string(n) + "," + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const auto [re, im] = value(i, j);
      text += NumberToText(re) + "," + NumberToText(im) + "\r\n";
    }
  }
  return text;
}

}  // namespace qbem::testing
