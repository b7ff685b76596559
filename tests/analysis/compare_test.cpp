/*
 * Checks how two complex fields are compared, using waveguide modes sampled by ModeGrid as inputs
 * whose answers are known beforehand. CompareFields reduces a pair of grids to an overlap, a
 * complex factor alpha, a relative error and the place of the largest difference; ComparisonLine
 * words that result and DifferenceGrid keeps the difference point by point. The order of the two
 * fields matters, since alpha, the error and the sign of the difference all depend on it.
 */
#include "analysis/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/mode_grid.h"
#include "core/error.h"
#include "modes/circular_mode.h"

namespace qbem {
namespace {

using Complex = std::complex<double>;
using modes::FieldComponent;

using testing::ModeGrid;

TEST(CompareTest, AFieldWithItselfAndWithItsMultiple) {
  const ComplexGrid f = ModeGrid("TE11", FieldComponent::kEx, 41);
  const FieldComparison same = CompareFields(f, f, "a", "b");
  // Equal inputs subtract to exactly zero, so these two are compared without a tolerance; overlap
  // and alpha come from rounded sums.
  EXPECT_EQ(same.relative_l2_error, 0);
  EXPECT_EQ(same.largest_difference, 0);
  EXPECT_NEAR(same.overlap, 1, 1e-12);
  EXPECT_NEAR(std::abs(same.alpha - 1.0), 0, 1e-12);

  // The first field is 2 at 30 degrees times the second, and alpha takes the first to the second:
  // 1 / factor, or 0.5 at -30 degrees.
  const Complex factor = std::polar(2.0, 30 * std::numbers::pi / 180);
  const FieldComparison scaled =
      CompareFields(ModeGrid("TE11", FieldComponent::kEx, 41, factor), f, "a", "b");
  EXPECT_NEAR(std::abs(scaled.alpha), 0.5, 1e-12);
  EXPECT_NEAR(std::arg(scaled.alpha) * 180 / std::numbers::pi, -30, 1e-9);
  EXPECT_NEAR(scaled.overlap, 1, 1e-12);
  // The error is relative to the second field: |factor - 1| is about 1.239, where dividing by the
  // first would give half that.
  EXPECT_NEAR(scaled.relative_l2_error, std::abs(factor - 1.0), 1e-12);
  EXPECT_EQ(ComparisonLine(scaled).substr(ComparisonLine(scaled).find("alpha")), "alpha 0.5 at -30 degrees");
}

// Modes of different azimuthal order are orthogonal over the cross-section.
TEST(CompareTest, OrthogonalModesHaveNoOverlap) {
  const struct {
    const char* a;
    const char* b;
    FieldComponent component;
  } cases[] = {{"TE11", "TE21", FieldComponent::kEx},
               {"TM01", "TM11", FieldComponent::kEz},
               {"TE01", "TE21", FieldComponent::kHz}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    const FieldComparison r =
        CompareFields(ModeGrid(c.a, c.component, 61), ModeGrid(c.b, c.component, 61), "a", "b");
    // The overlap is a sum over grid points, which only approximates the integral that vanishes,
    // hence the loose bound.
    EXPECT_LT(r.overlap, 0.1);
  }
}

TEST(CompareTest, LargestDifferenceIsFoundWhereItIs) {
  ComplexGrid a = ModeGrid("TE11", FieldComponent::kEy, 5), b = ModeGrid("TE11", FieldComponent::kEy, 5);
  // Unequal indices would expose a swap of i and j, and the smaller change of 3 elsewhere must not
  // win.
  b.im(2, 4) += 7;
  b.re(4, 1) -= 3;
  const FieldComparison r = CompareFields(a, b, "a", "b");
  EXPECT_EQ(r.largest_difference, 7);
  EXPECT_EQ(r.largest_i, 2);
  EXPECT_EQ(r.largest_j, 4);
  // The difference is first minus second, so what was added to b comes out negative.
  const ComplexGrid d = DifferenceGrid(a, b);
  EXPECT_EQ(d.im(2, 4), -7);
  EXPECT_EQ(d.re(4, 1), 3);
  EXPECT_EQ(d.re(3, 3), 0);
}

TEST(CompareTest, GridsOfDifferentSizesAreRefusedNamingBoth) {
  try {
    CompareFields(ModeGrid("TE11", FieldComponent::kEx, 9), ModeGrid("TE11", FieldComponent::kEx, 7),
                  "\"a.ex\"", "\"b.npy\"");
    // Without this the test would pass when nothing is thrown.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(
        e.what(),
        "Cannot compare \"a.ex\" (9 x 9 points) with \"b.npy\" (7 x 7 points): the two fields must have "
        "grids of the same size");
  }
}

}  // namespace
}  // namespace qbem
