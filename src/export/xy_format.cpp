// The text of the XY data file's lines: point lines in the print zones of the plotting program's
// reader, and the text of a whole block of lines as the drawing gathered them.

#include "export/xy_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
// The fixed form from the shortest digits: `significand` times 10^exponent is the decimal with
// the fewest digits that reads back as the double (the nearest such one, ties to even), which
// is what to_chars picks too. Dragonbox finds those digits in about a third of to_chars' time,
// and the point lines are most of the cost of an XY data file.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Puts the `count` decimal digits of `value` (leading zeros included) so that they end at `end`.
void PutSmallDigitsBefore(char* end, uint32_t value, int count) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  }
  if (count == 1) *--end = static_cast<char>('0' + value % 10);
}

// The same for up to 24 digits, eight at a time in 32 bits, so that the chunks' divisions do
// not wait for one another.
void PutDigitsBefore(char* end, uint64_t value, int count) {
  constexpr uint64_t kChunk = 100000000;
  while (count > 8) {
    PutSmallDigitsBefore(end, static_cast<uint32_t>(value % kChunk), 8);
    value /= kChunk;
    end -= 8;
    count -= 8;
  }
  PutSmallDigitsBefore(end, static_cast<uint32_t>(value), count);
}

int DigitCount(uint64_t value) {
  int count = 1;
  for (uint64_t bound = 10; count < 20 && value >= bound; bound *= 10) ++count;
  return count;
}

char* PutFixed(char* out, uint64_t significand, int exponent) {
  while (significand % 10 == 0 && significand != 0) {
    significand /= 10;
    ++exponent;
  }
  if (exponent >= 0) {  // a whole number: its digits and the zeros after them
    const int count = DigitCount(significand);
    PutDigitsBefore(out + count, significand, count);
    for (int k = 0; k < exponent; ++k) out[count + k] = '0';
    return out + count + exponent;
  }
  // The whole part, the point and the fraction's -exponent digits, leading zeros included
  // (below 1E+15 the significand has at most 17 digits, so -exponent is at most 21).
  static constexpr uint64_t kPowers[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000,
                                         10000000000000000000ULL};
  const int fraction_digits = -exponent;
  uint64_t whole = 0, fraction = significand;
  if (fraction_digits < 20) {
    whole = significand / kPowers[fraction_digits];
    fraction = significand % kPowers[fraction_digits];
  }
  const int whole_digits = DigitCount(whole);
  PutDigitsBefore(out + whole_digits, whole, whole_digits);
  out[whole_digits] = '.';
  char* end = out + whole_digits + 1 + fraction_digits;
  PutDigitsBefore(end, fraction, fraction_digits);
  return end;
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
        put_record(v);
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
