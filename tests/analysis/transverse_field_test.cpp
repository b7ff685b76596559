/*
 * Checks the sampling and the arrow layout of a transverse field against circular modes whose
 * values are known in closed form. ModeGrid samples the two components on square grids,
 * InstantField joins them at one phase of the cycle, and TransverseArrows picks the lattice points
 * where arrows stand. The tests then compare directions with the analytic mode, positions with the
 * inscribed circle, and values between grid points with the mean of their neighbours.
 */
#include "analysis/transverse_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/mode_grid.h"
#include "core/error.h"

namespace qbem {
namespace {

using modes::FieldComponent;
using testing::ModeGrid;

double Degrees(double radians) {
  return radians * 180 / std::numbers::pi;
}

// The arrows of TE11 point where its analytic field points, at the phase given: a swap of x and y,
// of i and j, a flipped sign or a wrong phase turns them by far more than 2 degrees.
TEST(TransverseFieldTest, TE11ArrowsPointAlongTheAnalyticField) {
  const std::complex<double> phase = std::polar(1.0, 0.4);
  const ComplexGrid ex = ModeGrid("TE11", FieldComponent::kEx, 41, phase, 0.3);
  const ComplexGrid ey = ModeGrid("TE11", FieldComponent::kEy, 41, phase, 0.3);
  for (const double phase_degrees : {-60.0, 0.0, 45.0}) {
    SCOPED_TRACE(phase_degrees);
    const InstantField field(ex, ey, phase_degrees);
    const std::vector<Arrow> arrows = TransverseArrows(field, 5);
    ASSERT_GT(arrows.size(), 20u);
    // The field seen at one instant is the real part of the complex amplitude times this factor,
    // so the grid's own 0.4 radians and the phase under test add up.
    const std::complex<double> turn = phase * std::polar(1.0, phase_degrees * std::numbers::pi / 180);
    int compared = 0;
    for (const Arrow& a : arrows) {
      // Undoes ModeGrid's mapping for 41 points: point 21 is the centre and 20 steps reach the
      // wall, so u = 41 gives x = 1.
      const double x = (a.u - 21) / 20, y = (a.v - 21) / 20;
      const modes::CircularMode te11 = *modes::ParseModeName("TE11");
      const double fx = (turn * modes::ModeFieldAt(te11, FieldComponent::kEx, x, y, 0.3)).real();
      const double fy = (turn * modes::ModeFieldAt(te11, FieldComponent::kEy, x, y, 0.3)).real();
      // Where the field nearly vanishes its direction means nothing, so such points are left out.
      if (std::hypot(fx, fy) < 1e-3 * field.largest()) continue;
      double diff = Degrees(std::atan2(a.field.y, a.field.x) - std::atan2(fy, fx));
      // Wraps the difference into -180 to 180 degrees: 179 against -179 gives 358, which becomes
      // -2.
      diff = std::remainder(diff, 360.0);
      EXPECT_LT(std::abs(diff), 2) << "at (" << a.u << ", " << a.v << ")";
      ++compared;
    }
    // Keeps the test from passing because nearly every arrow was skipped above.
    EXPECT_GT(compared, 20);
  }
}

TEST(TransverseFieldTest, ArrowsStandEvenlyInsideTheWallThroughTheCentre) {
  const ComplexGrid ex = ModeGrid("TE11", FieldComponent::kEx, 21),
                    ey = ModeGrid("TE11", FieldComponent::kEy, 21);
  const InstantField field(ex, ey, 30);
  const std::vector<Arrow> arrows = TransverseArrows(field, 4);
  bool centre = false;
  for (const Arrow& a : arrows) {
    // On 21 points the centre is 11 and the wall lies 10 steps away, so with a spacing of 4 the
    // arrows may stand at 3, 7, 11, 15 and 19.
    EXPECT_EQ(std::fmod(a.u - 11, 4), 0);
    EXPECT_EQ(std::fmod(a.v - 11, 4), 0);
    EXPECT_LE(std::hypot(a.u - 11, a.v - 11), 10);
    centre |= a.u == 11 && a.v == 11;
  }
  EXPECT_TRUE(centre);
  EXPECT_EQ(arrows.size(), 21u);  // the points of a 5 x 5 lattice within 2.5 spacings of the centre
}

TEST(TransverseFieldTest, InterpolatesBetweenThePointsAndRefusesUnequalGrids) {
  const ComplexGrid ex = ModeGrid("TE11", FieldComponent::kEx, 11),
                    ey = ModeGrid("TE11", FieldComponent::kEy, 11);
  const InstantField field(ex, ey, 10);
  // Only the first coordinate lies between points here, so halfway from 3 to 4 must give the plain
  // mean of the two.
  const Vector2 a = field.AtPoint(3, 4), b = field.AtPoint(4, 4), mid = field.At(3.5, 4);
  EXPECT_NEAR(mid.x, (a.x + b.x) / 2, 1e-12);
  EXPECT_NEAR(mid.y, (a.y + b.y) / 2, 1e-12);
  EXPECT_THROW(InstantField(ex, ModeGrid("TE11", FieldComponent::kEy, 9), 0), Error);
}

}  // namespace
}  // namespace qbem
