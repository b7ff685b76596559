#include "core/plain_number.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace qbem {

std::ostream& operator<<(std::ostream& os, PlainNumberStatus status) {
  switch (status) {
    case PlainNumberStatus::kOk: return os << "number";
    case PlainNumberStatus::kNotANumber: return os << "not a number";
    case PlainNumberStatus::kOutOfRange: return os << "out of range";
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
  if (digits == 0) return {PlainNumberStatus::kNotANumber, 0};
  if (p < n && (token[p] == 'E' || token[p] == 'e')) {
    std::size_t q = p + 1;
    if (q < n && (token[q] == '+' || token[q] == '-')) ++q;
    const std::size_t exponent_digits = q;
    while (q < n && digit(token[q])) ++q;
    if (q == exponent_digits) return {PlainNumberStatus::kNotANumber, 0};
    p = q;
  }
  if (p != n) return {PlainNumberStatus::kNotANumber, 0};

  // from_chars takes no "+" and reads the mantissa from its first digit or point.
  const bool negative = token[0] == '-';
  double value = 0;
  const auto result = std::from_chars(token.data() + mantissa, token.data() + n, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large cannot be held. Tell them apart by the decimal
    // magnitude: the position of the first significant digit plus the exponent.
    long long magnitude = 0, exponent = 0;
    bool significant = false, after_point = false;
    std::size_t k = mantissa;
    for (; k < n && token[k] != 'E' && token[k] != 'e'; ++k) {
      if (token[k] == '.') {
        after_point = true;
      } else if (!significant) {
        significant = token[k] != '0';
        if (!after_point && significant) magnitude = 1;
        else if (after_point && !significant) --magnitude;
      } else if (!after_point) {
        ++magnitude;
      }
    }
    if (k < n) {
      std::size_t q = k + 1;
      const bool negative_exponent = token[q] == '-';
      if (token[q] == '+' || token[q] == '-') ++q;
      for (; q < n && exponent < 1000000; ++q) exponent = exponent * 10 + (token[q] - '0');
      if (negative_exponent) exponent = -exponent;
    }
    if (!significant || magnitude + exponent <= 0) return {PlainNumberStatus::kOk, negative ? -0.0 : 0.0};
    return {PlainNumberStatus::kOutOfRange, 0};
  }
  if (result.ec != std::errc() || result.ptr != token.data() + n || !std::isfinite(value)) {
    return {PlainNumberStatus::kOutOfRange, 0};
  }
  return {PlainNumberStatus::kOk, negative ? -value : value};
}

std::string QuoteForMessage(std::string_view token) {
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  std::size_t shown = token.size() < kShown ? token.size() : kShown;
  while (shown < token.size() && shown > 0 && (static_cast<unsigned char>(token[shown]) & 0xC0) == 0x80) --shown;
  for (std::size_t k = 0; k < shown; ++k) {
    const auto c = static_cast<unsigned char>(token[k]);
    out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
  }
  if (shown < token.size()) out += "...";
  out += "\"";
  return out;
}

}  // namespace qbem
