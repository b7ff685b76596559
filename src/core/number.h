#pragma once
// The number kind of the session record and the one set of text conversions: the readers, the
// boxes, the labels and the export files all turn numbers into text and back here.
//
// Number      a value that may be empty; empty reads as 0 in arithmetic and comparisons and as an
//             empty text in a label.
// ToInt16     conversion to a 16-bit integer: nearest, halves to the even neighbour (2.5 -> 2,
//             3.5 -> 4, -50.5 -> -50); a value outside -32768..32767 (or not finite) is an Error,
//             never a wrapped value.
// TextToNumber  the value of a text box's text: its leading number, 0 when there is none.
// NumberToText / NumberToSignedText  the general decimal form with "." whatever the locale,
//             without / with the blank that stands for the sign of a non-negative value.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace qbem {

class Number {
 public:
  constexpr Number() = default;
  constexpr Number(double value) : value_(value), set_(true) {}  // NOLINT: reads like the double it holds
  constexpr operator double() const { return value_; }           // NOLINT
  constexpr bool empty() const { return !set_; }
  template <typename T>
  requires std::same_as<T, Number>
  friend constexpr bool operator==(const T& a, const T& b) {
    return a.set_ == b.set_ && (a.value_ == b.value_ || (a.value_ != a.value_ && b.value_ != b.value_));
  }
  constexpr void clear() { *this = Number(); }

 private:
  double value_ = 0;
  bool set_ = false;
};

// Whether a whole number lies within the 16-bit range (false for NaN and the infinities), and
// how messages name that range.
constexpr bool FitsInt16(double whole) {
  return whole >= -32768.0 && whole <= 32767.0;
}
inline constexpr std::string_view kInt16Range = "a 16-bit integer (-32768 to 32767)";

// Rounds half to even; throws Error naming `what` when the result does not fit in int16.
int16_t ToInt16(double value, std::string_view what = "value");
// The same rounding into a wider range, for array indices and bounds.
double RoundHalfEven(double value);

double TextToNumber(std::string_view text);

namespace number_detail {

// The short decimals ("-102.1675", "3.1E-03", "0") in one pass: [-]digits[.digits][(e|E)[+|-]
// digits] with at most 19 digits, whose digits as an integer m fit in 2^53 and whose decimal
// exponent e lies within +-22. Then m and 10^|e| are both exact doubles and m * 10^e (or
// m / 10^-e) is one correctly rounded operation: the value from_chars gives, bit for bit. Anything
// else returns false, with `value` and `stop` untouched.
[[gnu::always_inline]] inline bool ReadShortDecimal(const char* p, const char* end, double& value,
                                                    const char*& stop) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kMaxExactInteger = uint64_t{1} << 53;
  constexpr int kMaxDigits = 19;  // below 2^64 whatever they are
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int digits = 0, exponent = 0;
  for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p, ++digits) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (p != end && *p == '.') {
    for (++p; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p, ++digits, --exponent) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  }
  if (digits == 0 || digits > kMaxDigits) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exp_negative = false;
    if (q != end && (*q == '+' || *q == '-')) exp_negative = *q++ == '-';
    int written = 0, exp_digits = 0;
    for (; q != end && static_cast<unsigned char>(*q - '0') < 10 && exp_digits < 4; ++q, ++exp_digits) {
      written = written * 10 + (*q - '0');
    }
    if (exp_digits == 0 || (q != end && static_cast<unsigned char>(*q - '0') < 10)) return false;
    exponent += exp_negative ? -written : written;
    p = q;
  }
  if (mantissa > kMaxExactInteger || exponent < -22 || exponent > 22) {
    if (mantissa != 0) return false;
    exponent = 0;  // zero with any exponent is zero
  }
  const auto m = static_cast<double>(mantissa);
  value = exponent >= 0 ? m * kPowersOfTen[exponent] : m / kPowersOfTen[-exponent];
  if (negative) value = -value;
  stop = p;
  return true;
}

// from_chars with the out-of-range case settled, for what ReadShortDecimal leaves.
std::from_chars_result LongDecimalFromChars(const char* first, const char* last, double& value);

}  // namespace number_detail

// The one decimal reader: std::from_chars of a decimal number in general format (an optional "-",
// digits with at most one ".", an optional exponent), with the one case it leaves open settled: a
// text beyond the double range, for which from_chars leaves the value untouched. Below the range
// (1e-999) the value is 0 of the text's sign and the read succeeds; above it (1e999) ec is
// result_out_of_range and the value stays untouched. Every reader of numbers in a file or a box
// goes through here, the field data file's walk over millions of items too, so the short
// decimals that make up nearly every such file are read inline (ReadShortDecimal) and only the
// rest calls from_chars.
[[gnu::always_inline]] inline std::from_chars_result DecimalFromChars(const char* first, const char* last,
                                                                      double& value) {
  const char* stop = nullptr;
  if (number_detail::ReadShortDecimal(first, last, value, stop)) return {stop, std::errc()};
  return number_detail::LongDecimalFromChars(first, last, value);
}

// General decimal form: shortest round-trip digits, fixed notation for 1E-04 <= |v| < 1E+15,
// otherwise the exponent form "1.5E+20"; no leading blank.
std::string NumberToText(double value);
// As NumberToText, with a blank in front of a non-negative value (" 61", "-61").
std::string NumberToSignedText(double value);
// The text of a number in a figure window's label: empty for an empty number, otherwise the
// general form of the value rounded to kLabelDigits significant digits (49.021836581942324 shows
// as 49.02184). Files keep every digit: they use NumberToText.
inline constexpr int kLabelDigits = 7;
std::string NumberToLabelText(const Number& value);

// Appends NumberToSignedText(value) to out without allocating; returns the characters written.
std::size_t AppendSignedNumber(char* out, double value);
// Longest text AppendSignedNumber can produce.
inline constexpr std::size_t kMaxNumberTextLength = 32;

}  // namespace qbem
