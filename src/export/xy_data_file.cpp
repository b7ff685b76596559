#include "export/xy_data_file.h"

#include <cstring>

#include "pipeline/number.h"

namespace qbem {

namespace {
constexpr std::size_t kPrintZone = 14;

std::size_t FormatPointLine(char* out, double x, double y) {
  std::size_t n = AppendSignedNumber(out, x);
  const std::size_t y_column = (n / kPrintZone + 1) * kPrintZone;  // 0-based start of y
  std::memset(out + n, ' ', y_column - n);
  n = y_column;
  n += AppendSignedNumber(out + n, y);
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
