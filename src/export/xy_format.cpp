// The text of the XY data file's lines: point lines in the print zones of the plotting program's
// reader, and the text of a whole block of lines as the drawing gathered them.

#include "export/xy_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/number.h"

#ifdef QBEM_WITH_DRAGONBOX
#include <fmt/format.h>
#endif

namespace qbem {

namespace {
constexpr std::size_t kPrintZone = 14;
constexpr std::size_t kMaxPointLine = 3 * kMaxNumberTextLength;  // with CR LF

// AppendSignedNumber, faster for the magnitudes that picture coordinates have. The general form
// is fixed notation exactly when the shortest digits have a decimal exponent from -4 to 14, that
// is for 1E-04 <= |v| < 1E+15 (the bounds as doubles), and there the shortest fixed form of
// to_chars has the same digits; everything else (0, tiny, huge, not finite) takes the general
// path.
#ifdef QBEM_WITH_DRAGONBOX
// The eight decimal digits of `value` < 10^8, leading zeros included, as eight characters in
// memory order, worked out in the lanes of one 64-bit word instead of digit by digit: first the
// two halves of four digits (in 32-bit lanes), then the pairs (16-bit lanes), then the digits,
// each step a multiplication by a fixed-point reciprocal that is exact for the lane's range.
uint64_t EightDigits(uint32_t value) {
  const uint64_t halves = value / 10000 | uint64_t{value % 10000} << 32;
  const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;  // lane / 100, exact below 10^4
  const uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;  // lane / 10, exact below 100
  const uint64_t digits = tens | (pairs - tens * 10) << 8;
  if constexpr (std::endian::native == std::endian::little) return digits + 0x3030303030303030ULL;
  return __builtin_bswap64(digits + 0x3030303030303030ULL);
}

// The decimal digits of `value` (none for 0).
int DigitCount(uint64_t value) {
  static constexpr uint64_t kPowers[] = {1ULL,
                                         10ULL,
                                         100ULL,
                                         1000ULL,
                                         10000ULL,
                                         100000ULL,
                                         1000000ULL,
                                         10000000ULL,
                                         100000000ULL,
                                         1000000000ULL,
                                         10000000000ULL,
                                         100000000000ULL,
                                         1000000000000ULL,
                                         10000000000000ULL,
                                         100000000000000ULL,
                                         1000000000000000ULL,
                                         10000000000000000ULL,
                                         100000000000000000ULL,
                                         1000000000000000000ULL,
                                         10000000000000000000ULL};
  // 1233 / 4096 is just above log10(2): from the bit width, the count or one less.
  const int guess = (std::bit_width(value) * 1233) >> 12;
  return guess + (value >= kPowers[guess] ? 1 : 0);
}

// The fixed form from the shortest digits: `significand` times 10^exponent is the decimal with
// the fewest digits that reads back as the double (the nearest such one, ties to even), which
// is what to_chars picks too. Dragonbox finds those digits in about a third of to_chars' time,
// and the point lines are most of the cost of an XY data file.
// PutFixed writes significand x 10^exponent (below 10^15, at least 10^-4: at most 17 digits, at
// most 21 of them after the point) without a sign.
//
// Every piece is moved with a copy of fixed length, which the compiler makes a few register
// moves, where copies of the pieces' own lengths would each be a call: the copies may write up
// to 40 characters past `out`, which the room for a point line (kMaxPointLine) allows for, and
// what lands beyond the number's end is overwritten by what follows it or lies past the text.
char* PutFixed(char* out, uint64_t significand, int exponent) {
  while (significand % 10 == 0 && significand != 0) {
    significand /= 10;
    ++exponent;
  }
  // The digits right-aligned in the first 24 characters, leading zeros included (17 digits need
  // three words), and zeros after them, so that every fixed-length copy reads set characters.
  char digits[48];
  const uint64_t upper = EightDigits(static_cast<uint32_t>(significand / 10000000000000000ULL));
  const uint64_t middle = EightDigits(static_cast<uint32_t>(significand / 100000000 % 100000000));
  const uint64_t lower = EightDigits(static_cast<uint32_t>(significand % 100000000));
  std::memcpy(digits, &upper, 8);
  std::memcpy(digits + 8, &middle, 8);
  std::memcpy(digits + 16, &lower, 8);
  std::memset(digits + 24, '0', 24);
  const int count = DigitCount(significand);
  const char* first = digits + 24 - count;
  if (exponent >= 0) {  // a whole number below 10^15: its digits and the zeros after them
    std::memcpy(out, first, 16);
    std::memset(out + count, '0', 16);
    return out + count + exponent;
  }
  const int fraction_digits = -exponent;
  if (count > fraction_digits) {  // the whole part (at most 15 digits), the point, the fraction
    const int whole = count - fraction_digits;
    std::memcpy(out, first, 16);
    std::memcpy(out + whole + 1, first + whole, 24);
    out[whole] = '.';
    return out + count + 1;
  }
  // "0.", the zeros after the point (at most 3 at or above 10^-4), the digits.
  const int zeros = fraction_digits - count;
  std::memcpy(out, "0.000", 5);
  std::memcpy(out + 2 + zeros, first, 24);
  return out + 2 + fraction_digits;
}
#endif

std::size_t AppendCoordinate(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return AppendSignedNumber(out, value);
  std::size_t n = 0;
  out[n++] = value > 0 ? ' ' : '-';
#ifdef QBEM_WITH_DRAGONBOX
  const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  return static_cast<std::size_t>(PutFixed(out + n, decimal.significand, decimal.exponent) - out);
#else
  const auto result = std::to_chars(out + n, out + kMaxNumberTextLength, magnitude, std::chars_format::fixed);
  return static_cast<std::size_t>(result.ptr - out);
#endif
}

std::size_t FormatPointLine(char* out, double x, double y) {
  std::size_t n = AppendCoordinate(out, x);
  const std::size_t y_column = (n / kPrintZone + 1) * kPrintZone;  // 0-based start of y
  // At most a print zone of blanks; the ones past y_column are overwritten by y's text, which is
  // at least two characters.
  static_assert(kPrintZone <= 16);
  std::memcpy(out + n, "                ", 16);
  n = y_column;
  n += AppendCoordinate(out + n, y);
  return n;
}

char* PutLineEnd(char* p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

char* PutPointLine(char* p, double x, double y) {
  return PutLineEnd(p + FormatPointLine(p, x, y));
}

}  // namespace

// The text of a block, in the order its lines were written.
void FormatXYBlock(const XYBlock& block, XYBlockText& out) {
  constexpr std::size_t kRecordBound = 2 * kMaxPointLine + 2;
  std::size_t bound = 0;
  for (uint8_t kind : block.kinds) bound += kind == XYBlock::kRecord ? kRecordBound : kMaxPointLine;
  for (const auto& text : block.texts) bound += text.size();
  for (const XYBlock::SegmentRun& run : block.runs) bound += std::size_t{run.segments} * kRecordBound;
  char* p = out.Room(bound);
  const double* v = block.values.data();
  std::size_t t = 0;
  const XYBlock::SegmentRun* run = block.runs.begin();
  // The wireframe's grid lines and the contour lines are drawn as chains, each segment starting
  // where the one before it ended, so a record's first point line is most often the text of the
  // last record's second one: that text is copied instead of formatted again. The values are
  // compared bit for bit, so the copy is exactly what formatting would give (0 and -0 differ).
  double last_end[2] = {};          // the values of the last record's second point line
  const char* last_text = nullptr;  // and its text with the line end
  std::size_t last_length = 0;
  // A record whose four values are those of the last one is a copy of its text.
  double last_values[4] = {};                                  // the values of the last record (not of a run)
  const char* last_record = nullptr;                           // and its text
  std::size_t last_record_length = 0, last_record_second = 0;  // where its second point line starts
  const auto put_record = [&](const double* ends) {
    if (last_text != nullptr && std::memcmp(last_end, ends, sizeof last_end) == 0) {
      std::memcpy(p, last_text, last_length);
      p += last_length;
    } else {
      p = PutPointLine(p, ends[0], ends[1]);
    }
    last_text = p;
    p = PutPointLine(p, ends[2], ends[3]);
    last_length = static_cast<std::size_t>(p - last_text);
    std::memcpy(last_end, ends + 2, sizeof last_end);
    p = PutLineEnd(p);
  };
  for (uint8_t kind : block.kinds) {
    switch (kind) {
      case XYBlock::kPoint:
        p = PutPointLine(p, v[0], v[1]);
        v += 2;
        break;
      case XYBlock::kEmpty:
        p = PutLineEnd(p);
        break;
      case XYBlock::kRecord:
        if (last_record != nullptr && std::memcmp(last_values, v, sizeof last_values) == 0) {
          // The same record again (the two-figure contour files hold each one twice in a row):
          // its text again, and the chain goes on from its second point line as before.
          std::memcpy(p, last_record, last_record_length);
          last_record = p;
          last_text = p + last_record_second;
          last_length = last_record_length - last_record_second - 2;
          std::memcpy(last_end, v + 2, sizeof last_end);
          p += last_record_length;
        } else {
          last_record = p;
          put_record(v);
          last_record_length = static_cast<std::size_t>(p - last_record);
          last_record_second = static_cast<std::size_t>(last_text - last_record);
          std::memcpy(last_values, v, sizeof last_values);
        }
        v += 4;
        break;
      case XYBlock::kRun: {
        // The points a piece at a time, each piece from the last point of the one before.
        constexpr uint32_t kPiece = 256;
        double points[2 * (kPiece + 1)];
        for (uint32_t done = 0; done < run->segments;) {
          const uint32_t n = std::min(kPiece, run->segments - done);
          run->source->WrittenPoints(run->first + done * run->stride, run->stride, n + 1, points);
          for (uint32_t k = 0; k < n; ++k) put_record(points + 2 * k);
          done += n;
        }
        ++run;
        break;
      }
      default: {  // kText
        const std::string& text = block.texts[t++];
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p = PutLineEnd(p + text.size());
        break;
      }
    }
  }
  out.SetEnd(p);
}

std::string PointLineText(double x, double y) {
  char buf[kMaxPointLine];
  return std::string(buf, FormatPointLine(buf, x, y));
}

}  // namespace qbem
