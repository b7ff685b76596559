#pragma once
// The plain decimal number form of the files the main window reads: an optional sign, digits with
// at most one "." (at least one digit), an optional exponent "E" or "e" with an optional sign and
// digits. Nothing else: no blanks inside, no "&H", no "Infinity". A value beyond the double range
// is out of range, never read as infinity.

#include <iosfwd>
#include <string>
#include <string_view>

namespace qbem {

enum class PlainNumberStatus { kOk, kNotANumber, kOutOfRange };
std::ostream& operator<<(std::ostream& os, PlainNumberStatus status);

struct PlainNumber {
  PlainNumberStatus status;
  double value;
};

PlainNumber ParsePlainNumber(std::string_view token);

// A token as it goes into a one-line message: in quotes, cut to a readable length, control
// characters shown as "?".
std::string QuoteForMessage(std::string_view token);

}  // namespace qbem
