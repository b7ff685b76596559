/*
 * Checks a token against the decimal form by hand before converting it, so the form accepted does
 * not depend on the conversion routine. The scan moves one index through sign, mantissa and
 * exponent, and only a token consumed to its end is converted. Quoting a token for a message is
 * separate and shares no state.
 */
#include "core/plain_number.h"

#include <cmath>
#include <ostream>

#include "core/number.h"

namespace qbem {

std::ostream& operator<<(std::ostream& os, PlainNumberStatus status) {
  switch (status) {
    case PlainNumberStatus::kOk:
      return os << "number";
    case PlainNumberStatus::kNotANumber:
      return os << "not a number";
    case PlainNumberStatus::kOutOfRange:
      return os << "out of range";
  }
  return os << "?";
}

PlainNumber ParsePlainNumber(std::string_view token) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t p = 0;
  const std::size_t n = token.size();
  if (p < n && (token[p] == '+' || token[p] == '-')) ++p;
  const std::size_t mantissa = p;
  std::size_t digits = 0;
  while (p < n && digit(token[p])) ++p, ++digits;
  if (p < n && token[p] == '.') {
    ++p;
    while (p < n && digit(token[p])) ++p, ++digits;
  }
  // Stops "", "+" and "."; past here the token has at least one character, which the read of
  // token[0] below needs.
  if (digits == 0) return {PlainNumberStatus::kNotANumber, 0};
  if (p < n && (token[p] == 'E' || token[p] == 'e')) {
    std::size_t q = p + 1;
    if (q < n && (token[q] == '+' || token[q] == '-')) ++q;
    const std::size_t exponent_digits = q;
    while (q < n && digit(token[q])) ++q;
    if (q == exponent_digits) return {PlainNumberStatus::kNotANumber, 0};
    p = q;
  }
  // "1.2.3" stops at its second point, p = 3 of n = 5.
  if (p != n) return {PlainNumberStatus::kNotANumber, 0};

  // from_chars takes no "+" and reads the mantissa from its first digit or point.
  const bool negative = token[0] == '-';
  double value = 0;
  const auto result = DecimalFromChars(token.data() + mantissa, token.data() + n, value);
  // The form is already accepted, so whatever fails here is reported as range.
  if (result.ec != std::errc() || result.ptr != token.data() + n || !std::isfinite(value)) {
    return {PlainNumberStatus::kOutOfRange, 0};
  }
  return {PlainNumberStatus::kOk, negative ? -value : value};
}

std::string QuoteForMessage(std::string_view token) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  std::size_t shown = token.size() < kShown ? token.size() : kShown;
  // Avoids splitting a UTF-8 character: with a two-byte one at bytes 39 and 40, the cut moves from
  // 40 to 39.
  while (shown < token.size() && shown > 0 && (static_cast<unsigned char>(token[shown]) & 0xC0) == 0x80)
    --shown;
  for (std::size_t k = 0; k < shown; ++k) {
    const auto c = static_cast<unsigned char>(token[k]);
    out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
  }
  if (shown < token.size()) out += "...";
  out += "\"";
  return out;
}

}  // namespace qbem
