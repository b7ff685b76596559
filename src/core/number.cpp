/*
 * Converts between doubles and their text, and rounds doubles to whole numbers. On the way in,
 * TextToNumber reduces loosely typed text to a bare decimal and passes it to DecimalFromChars,
 * whose quick inline path falls back to LongDecimalFromChars here. On the way out, every writer
 * ends in FormatGeneral, which takes the shortest digits from std::to_chars and lays them out
 * itself. FormatGeneral writes no terminating zero, so callers supply a large enough buffer and
 * use the length it returns. Nothing is kept between calls.
 */
#include "core/number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/error.h"

namespace qbem {

double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless someone
  // changed it; do it by hand so the rule holds whatever the floating-point environment says.
  const double floor_value = std::floor(value);
  const double diff = value - floor_value;
  if (diff < 0.5) return floor_value;
  if (diff > 0.5) return floor_value + 1;
  // A tie goes to the even neighbour. fmod keeps the sign of its first argument, so testing
  // against 0 also works below zero: -50.5 has floor -51, fmod gives -1, and the result is -50.
  return std::fmod(floor_value, 2.0) == 0 ? floor_value : floor_value + 1;
}

// The range is checked after rounding: 32767.4 becomes 32767 and fits, while 32767.5 ties to 32768
// and throws. The check must come before the cast, which is undefined for a value outside the
// target type, NaN and infinities included.
int16_t ToInt16(double value, std::string_view what) {
  const double rounded = std::isfinite(value) ? RoundHalfEven(value) : value;
  if (!FitsInt16(rounded)) {
    throw Error(std::string(what) + " " + NumberToText(value) + " does not fit " + std::string(kInt16Range));
  }
  return static_cast<int16_t>(rounded);
}

double TextToNumber(std::string_view text) {
  // Blanks, tabs and line feeds count nowhere, not even inside a number ("1 0" reads 10).
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);
  }
  std::size_t p = 0;
  // "&H1F" reads 31 and "&O17" reads 15. The prefix must come first and takes no sign, and the
  // value grows as a double, so "&HFFFF" is 65535 and never wraps to a negative number.
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    double value = 0;
    for (p = 2; p < s.size(); ++p) {
      int digit = -1;
      const char c = s[p];
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      // The first character that is no digit of the base ends the number: "&O18" reads 1, and "&H"
      // alone reads 0.
      if (digit < 0 || digit >= base) break;
      value = value * base + digit;
    }
    return value;
  }

  bool negative = false;
  // from_chars accepts no leading "+", so the sign is taken off here and put back on the result.
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  std::string digits;  // mantissa as from_chars reads it, without the sign
  int int_digits = 0, frac_digits = 0;
  bool seen_point = false, seen_nonzero = false;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      if (seen_point) {
        ++frac_digits;
      } else {
        ++int_digits;
      }
      if (c != '0') seen_nonzero = true;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      digits.push_back('.');
    } else {
      break;
    }
  }
  // Text without a single digit, such as "-" or ".", ends here as 0.
  if (int_digits + frac_digits == 0) return 0;
  if (p < s.size() && (s[p] == 'E' || s[p] == 'e')) {
    std::size_t q = p + 1;
    bool exp_negative = false;
    if (q < s.size() && (s[q] == '+' || s[q] == '-')) exp_negative = s[q++] == '-';
    const std::size_t exp_start = q;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
    // An exponent mark counts only with digits behind it, so "5e+" reads 5.
    if (q > exp_start) {
      digits.push_back('e');
      if (exp_negative) digits.push_back('-');
      digits.append(s, exp_start, q - exp_start);
    }
  }
  if (!seen_nonzero) return negative ? -0.0 : 0.0;
  double value = 0;
  const auto result = DecimalFromChars(digits.data(), digits.data() + digits.size(), value);
  // Only text too large arrives here, since DecimalFromChars has already turned text below the
  // range into 0. "-1e999" thus gives minus infinity once the sign is applied.
  if (result.ec == std::errc::result_out_of_range) {
    value = std::numeric_limits<double>::infinity();
  } else if (result.ec != std::errc()) {
    return 0;
  }
  return negative ? -value : value;
}

namespace {

// True when the decimal text [p, end) of a number beyond the double range lies below it (so it is
// 0) rather than above it: the decimal exponent of its first significant digit decides.
bool IsBelowDoubleRange(const char* p, const char* end) {
  if (p < end && *p == '-') ++p;
  long long int_significant = 0, leading_frac_zeros = 0;
  bool seen_point = false, seen_nonzero = false;
  for (; p < end && ((*p >= '0' && *p <= '9') || *p == '.'); ++p) {
    if (*p == '.') {
      seen_point = true;
      continue;
    }
    if (!seen_point) {
      // Leading zeros are not significant: "007" counts one digit.
      if (seen_nonzero || *p != '0') ++int_significant;
    } else if (!seen_nonzero && *p == '0') {
      ++leading_frac_zeros;
    }
    if (*p != '0') seen_nonzero = true;
  }
  long long exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
      // Growth stops once the exponent reaches 1,000,000,000, so a long row of exponent digits
      // cannot overflow; by then its sign alone decides.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  // A magnitude m means 10^(m-1) <= |value| < 10^m. Since the number is known to be out of range,
  // the sign of m is enough: "1e-999" gives 1 - 999 = -998, below, and "1e999" gives 1000, above.
  const long long magnitude = (int_significant > 0 ? int_significant : -leading_frac_zeros) + exponent;
  return !seen_nonzero || magnitude <= 0;
}

}  // namespace

std::from_chars_result number_detail::LongDecimalFromChars(const char* first, const char* last,
                                                           double& value) {
  std::from_chars_result result = std::from_chars(first, last, value);
  // On a range error from_chars still sets ptr past the whole number, which bounds the scan and
  // lets the caller read on from there.
  if (result.ec == std::errc::result_out_of_range && IsBelowDoubleRange(first, result.ptr)) {
    value = first != last && *first == '-' ? -0.0 : 0.0;
    result.ec = std::errc();
  }
  return result;
}

namespace {

// Writes the general decimal form of value (no sign blank) and returns its length.
std::size_t FormatGeneral(char* out, double value) {
  if (std::isnan(value)) {
    std::memcpy(out, "NaN", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value < 0) {
      std::memcpy(out, "-Infinity", 9);
      return 9;
    }
    std::memcpy(out, "Infinity", 8);
    return 8;
  }
  // -0.0 also compares equal to 0, so it is written without a sign.
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  // Shortest round-trip digits in scientific form: [-]d[.ddd]e±XX.
  std::array<char, 40> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  const char* p = buf.data();
  const char* end = r.ptr;
  std::size_t n = 0;
  if (*p == '-') {
    out[n++] = '-';
    ++p;
  }
  std::array<char, 24> digits{};
  int ndigits = 0;
  // Collects the digits without their point: 0.00125 arrives as "1.25e-03" and leaves "125" with
  // exponent -3.
  while (p < end && *p != 'e') {
    if (*p != '.') digits[ndigits++] = *p;
    ++p;
  }
  int exponent = 0;
  // Skips a "+" that from_chars would refuse; a "-" is left for it to read.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);

  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      out[n++] = '0';
      out[n++] = '.';
      // One zero for each place between the point and the first digit: exponent -3 writes two,
      // giving "0.00125".
      for (int k = -1; k > exponent; --k) out[n++] = '0';
      for (int k = 0; k < ndigits; ++k) out[n++] = digits[k];
    } else {
      // Pads with zeros when the digits run out before the point: "15" with exponent 3 gives
      // "1500".
      for (int k = 0; k <= exponent; ++k) out[n++] = k < ndigits ? digits[k] : '0';
      if (ndigits > exponent + 1) {
        out[n++] = '.';
        for (int k = exponent + 1; k < ndigits; ++k) out[n++] = digits[k];
      }
    }
    return n;
  }
  out[n++] = digits[0];
  if (ndigits > 1) {
    out[n++] = '.';
    for (int k = 1; k < ndigits; ++k) out[n++] = digits[k];
  }
  out[n++] = 'E';
  out[n++] = exponent < 0 ? '-' : '+';
  const int abs_exp = exponent < 0 ? -exponent : exponent;
  // The exponent has at least two digits, and a third only when needed: "E-05", "E+100".
  if (abs_exp >= 100) out[n++] = static_cast<char>('0' + abs_exp / 100);
  out[n++] = static_cast<char>('0' + abs_exp / 10 % 10);
  out[n++] = static_cast<char>('0' + abs_exp % 10);
  return n;
}

}  // namespace

std::string NumberToText(double value) {
  std::array<char, kMaxNumberTextLength> buf{};
  return std::string(buf.data(), FormatGeneral(buf.data(), value));
}

std::size_t AppendSignedNumber(char* out, double value) {
  // A negative value brings its own "-" and needs no blank. -0.0 and NaN take the blank whatever
  // their sign bit.
  if (std::signbit(value) && value != 0 && !std::isnan(value)) return FormatGeneral(out, value);
  out[0] = ' ';
  return 1 + FormatGeneral(out + 1, value == 0 ? 0.0 : value);
}

std::string NumberToSignedText(double value) {
  std::array<char, kMaxNumberTextLength> buf{};
  return std::string(buf.data(), AppendSignedNumber(buf.data(), value));
}

std::string NumberToLabelText(const Number& value) {
  if (value.empty()) return std::string();
  const double v = value;
  if (!std::isfinite(v) || v == 0) return NumberToText(v);
  // Rounded to kLabelDigits significant digits, then written in the general form: the double
  // nearest that decimal has a shortest round-trip text of at most as many digits.
  std::array<char, 40> buf{};
  // The precision counts digits after the point, hence one less than kLabelDigits:
  // 49.021836581942324 becomes "4.902184e+01".
  const auto r =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, kLabelDigits - 1);
  double rounded = v;
  std::from_chars(buf.data(), r.ptr, rounded);
  return NumberToText(rounded);
}

}  // namespace qbem
