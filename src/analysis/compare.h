#pragma once
// Two fields of the same grid compared, point by point over the whole grid, as complex values.
//
// With <A, B> = sum over the points of conj(A) B and ||A|| = sqrt(<A, A>):
//   relative L2 error   ||A - B|| / ||B||                     (infinite when B is 0 everywhere)
//   largest difference  max |A - B|, and the first (i, j) where it is, i outer, j inner
//   overlap             |<A, B>| / (||A|| ||B||), 0..1         (0 when either field is 0)
//   alpha               the complex factor that makes ||alpha A - B|| least: <A, B> / <A, A>
//                       (0 when A is 0), so B = 2 e^{j30} A gives alpha = 2 e^{j30}
// The difference grid is A - B at every point.

#include <complex>
#include <iosfwd>
#include <string>
#include <vector>

#include "export/data_export.h"

namespace qbem {

struct FieldComparison {
  double relative_l2_error = 0;
  double largest_difference = 0;
  int largest_i = 1, largest_j = 1;
  double overlap = 0;
  std::complex<double> alpha;
};

// Throws Error when the grids differ in size, naming both (as `name_a` and `name_b`) and their sizes.
FieldComparison CompareFields(const ComplexGrid& a, const ComplexGrid& b, const std::string& name_a,
                              const std::string& name_b);

// A - B, the grids being of one size.
ComplexGrid DifferenceGrid(const ComplexGrid& a, const ComplexGrid& b);

// What a difference map shows: |A| - |B| (signed) or |A - B|.
enum class DifferenceKind { kOfMagnitudes, kMagnitudeOfDifference };
std::ostream& operator<<(std::ostream& out, DifferenceKind kind);

// The difference at every point, (i-1) * side + (j-1), the grids being of one size.
std::vector<double> DifferenceMap(const ComplexGrid& a, const ComplexGrid& b, DifferenceKind kind);

// The figures as one line (no line end): "relative L2 error 0.0012, largest |A-B| 0.034 at (12, 30),
// overlap 0.99999, alpha 0.5 at -30 degrees", each number with six significant digits.
std::string ComparisonLine(const FieldComparison& comparison);

}  // namespace qbem
