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

// std::from_chars of a decimal number in general format (an optional "-", digits with at most one
// ".", an optional exponent), with the one case it leaves open settled: a text beyond the double
// range, for which from_chars leaves the value untouched. Below the range (1e-999) the value is 0
// of the text's sign and the read succeeds; above it (1e999) ec is result_out_of_range and the
// value stays untouched. Every reader of numbers in a file or a box goes through here.
std::from_chars_result DecimalFromChars(const char* first, const char* last, double& value);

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
