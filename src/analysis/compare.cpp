/*
 * Measures how far two complex fields on square grids differ, as summary figures, as a complex
 * difference grid or as a flat map of real values. CompareFields refuses grids of unequal side
 * before it reads a point; DifferenceGrid and DifferenceMap take equal sides as given.
 * ComparisonLine turns the summary into text. Grid points are counted from 1, with i as the outer
 * index.
 */
#include "analysis/compare.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

#include "core/error.h"

namespace qbem {
namespace {

using Complex = std::complex<double>;

// Six significant digits in general notation take at most 13 characters, as in "-1.23457e-308", so
// the buffer cannot run out and r.ec needs no test.
std::string Figure(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (std::isnan(value)) return "nan";
  if (value == 0) value = 0;  // no "-0"
  char text[40];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, r.ptr);
}

std::string SizeText(const ComplexGrid& g) {
  return std::to_string(g.side) + " x " + std::to_string(g.side) + " points";
}

}  // namespace

FieldComparison CompareFields(const ComplexGrid& a, const ComplexGrid& b, const std::string& name_a,
                              const std::string& name_b) {
  if (a.side != b.side) {
    throw Error("Cannot compare " + name_a + " (" + SizeText(a) + ") with " + name_b + " (" + SizeText(b) +
                "): the two fields must have grids of the same size");
  }
  FieldComparison c;
  // Running sums of |A|^2, |B|^2, |A-B|^2 and conj(A) B, so one pass serves all the figures below.
  double aa = 0, bb = 0, dd = 0;
  Complex ab = 0;
  for (std::size_t i = 1; i <= a.side; ++i) {
    for (std::size_t j = 1; j <= a.side; ++j) {
      const Complex va(a.re(i, j), a.im(i, j)), vb(b.re(i, j), b.im(i, j));
      aa += std::norm(va);
      bb += std::norm(vb);
      ab += std::conj(va) * vb;
      const double d = std::norm(va - vb);
      dd += d;
      // The strict comparison keeps the first of equal maxima and passes over NaN; identical
      // fields stay at the default (1, 1).
      if (std::sqrt(d) > c.largest_difference) {
        c.largest_difference = std::sqrt(d);
        c.largest_i = static_cast<int>(i);
        c.largest_j = static_cast<int>(j);
      }
    }
  }
  c.relative_l2_error =
      bb > 0 ? std::sqrt(dd / bb) : (dd > 0 ? std::numeric_limits<double>::infinity() : 0.0);
  // Rounding can lift the quotient for proportional fields just above 1, hence the cap.
  c.overlap = aa > 0 && bb > 0 ? std::min(1.0, std::abs(ab) / std::sqrt(aa * bb)) : 0.0;
  // With A = 1 and B = 2j everywhere, ab / aa is 2j, printed as "2 at 90 degrees".
  c.alpha = aa > 0 ? ab / aa : Complex(0);
  return c;
}

// The loops run to a.side for both grids, so b must be at least that large.
ComplexGrid DifferenceGrid(const ComplexGrid& a, const ComplexGrid& b) {
  ComplexGrid d;
  d.side = a.side;
  d.re.Allocate(a.side, a.side);
  d.im.Allocate(a.side, a.side);
  for (std::size_t i = 1; i <= a.side; ++i) {
    for (std::size_t j = 1; j <= a.side; ++j) {
      d.re(i, j) = a.re(i, j) - b.re(i, j);
      d.im(i, j) = a.im(i, j) - b.im(i, j);
    }
  }
  return d;
}

std::ostream& operator<<(std::ostream& out, DifferenceKind kind) {
  return out << (kind == DifferenceKind::kOfMagnitudes ? "|A| - |B|" : "|A - B|");
}

std::vector<double> DifferenceMap(const ComplexGrid& a, const ComplexGrid& b, DifferenceKind kind) {
  std::vector<double> values(a.side * a.side);
  for (std::size_t i = 1; i <= a.side; ++i) {
    for (std::size_t j = 1; j <= a.side; ++j) {
      const Complex va(a.re(i, j), a.im(i, j)), vb(b.re(i, j), b.im(i, j));
      // Row by row from 0: with side 3, point (2, 1) lands at index 3.
      values[(i - 1) * a.side + (j - 1)] =
          kind == DifferenceKind::kOfMagnitudes ? std::abs(va) - std::abs(vb) : std::abs(va - vb);
    }
  }
  return values;
}

std::string ComparisonLine(const FieldComparison& c) {
  return "relative L2 error " + Figure(c.relative_l2_error) + ", largest |A-B| " +
         Figure(c.largest_difference) + " at (" + std::to_string(c.largest_i) + ", " +
         std::to_string(c.largest_j) + "), overlap " + Figure(c.overlap) + ", alpha " +
         Figure(std::abs(c.alpha)) + " at " + Figure(std::arg(c.alpha) * 180 / std::numbers::pi) + " degrees";
}

}  // namespace qbem
