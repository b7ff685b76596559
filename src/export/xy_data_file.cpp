#include "export/xy_data_file.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "pipeline/number.h"

namespace qbem {

namespace {
constexpr std::size_t kPrintZone = 14;

// AppendSignedNumber, faster for the magnitudes that picture coordinates have. The general form
// is fixed notation exactly when the shortest digits have a decimal exponent from -4 to 14, that
// is for 1E-04 <= |v| < 1E+15 (the bounds as doubles), and there the shortest fixed form of
// to_chars has the same digits; everything else (0, tiny, huge, not finite) takes the general
// path.
std::size_t AppendCoordinate(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return AppendSignedNumber(out, value);
  std::size_t n = 0;
  if (value > 0) out[n++] = ' ';
  const auto result = std::to_chars(out + n, out + kMaxNumberTextLength, value, std::chars_format::fixed);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatPointLine(char* out, double x, double y) {
  std::size_t n = AppendCoordinate(out, x);
  const std::size_t y_column = (n / kPrintZone + 1) * kPrintZone;  // 0-based start of y
  std::memset(out + n, ' ', y_column - n);
  n = y_column;
  n += AppendCoordinate(out + n, y);
  return n;
}
}  // namespace

void XYDataFile::WritePointLine(double x, double y) {
  char* out = file_.reserve(3 * kMaxNumberTextLength);
  std::size_t n = FormatPointLine(out, x, y);
  out[n++] = '\r';
  out[n++] = '\n';
  file_.commit(n);
}

std::string PointLineText(double x, double y) {
  char buf[3 * kMaxNumberTextLength];
  return std::string(buf, FormatPointLine(buf, x, y));
}

}  // namespace qbem
