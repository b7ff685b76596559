// TextToNumber and the number texts under fuzzing.
//
// Checks. Any text reads as a number that is not NaN, and a text made only of a plain decimal
// ([+|-]digits[.digits][(e|E)[+|-]digits], no blanks) reads exactly as std::from_chars reads it
// whenever that is within range. A text with an "x" appended reads as the text alone, since the
// leading number ends before it. The first eight bytes taken as a double, when finite, come back
// unchanged through NumberToText and NumberToSignedText, within the longest text allowed.

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/number.h"
#include "fuzz/targets.h"

namespace qbem::fuzz {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True when text is a plain decimal with no blanks, as described above.
bool IsPlainDecimal(std::string_view text) {
  std::size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  std::size_t digits = 0;
  while (p < text.size() && IsDigit(text[p])) ++p, ++digits;
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && IsDigit(text[p])) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    std::size_t exp_digits = 0;
    while (p < text.size() && IsDigit(text[p])) ++p, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return p == text.size();
}

bool SameNumber(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

std::string TextToNumberTarget(std::string_view data) {
  const double value = TextToNumber(data);
  if (std::isnan(value)) return "a text read as NaN";
  if (!(TextToNumber(std::string(data) + "x") == value)) return "a trailing \"x\" changed the value";

  if (IsPlainDecimal(data)) {
    const std::string_view digits = data[0] == '+' ? data.substr(1) : data;
    double want = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), want);
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
      if (!SameNumber(value, want) && !(value == 0 && want == 0))
        return "a plain decimal read other than std::from_chars reads it";
    } else if (r.ec == std::errc::result_out_of_range) {
      if (!(std::isinf(value) || value == 0)) return "a decimal beyond the range read as a finite non-zero";
    }
  }

  if (data.size() >= sizeof(double)) {
    double d = 0;
    std::memcpy(&d, data.data(), sizeof d);
    if (std::isfinite(d)) {
      const std::string plain = NumberToText(d), signed_text = NumberToSignedText(d);
      if (plain.size() > kMaxNumberTextLength || signed_text.size() > kMaxNumberTextLength)
        return "a number text longer than kMaxNumberTextLength";
      if (!(TextToNumber(plain) == d)) return "NumberToText does not read back: " + plain;
      if (!(TextToNumber(signed_text) == d)) return "NumberToSignedText does not read back: " + signed_text;
      if (d >= 0 && signed_text != " " + plain) return "NumberToSignedText of a non-negative lacks its blank";
    }
  }
  return {};
}

}  // namespace qbem::fuzz
