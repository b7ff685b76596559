/*
 * Checks how ProjectGrid turns a session's angles, height factor and sampled grid into a centre, a
 * view matrix and projected coordinates. Each projection test fills a Session, calls ProjectGrid
 * and reads the results back from the same Session, so the filling must come first. Results are
 * compared exactly where the angles give exact sines and cosines, and within a tolerance at
 * oblique angles. The last test leaves counts that do not fit the arrays and expects an error
 * before any output is allocated.
 */
#include "view3d/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error.h"
#include "support/view3d_support.h"

namespace qbem {
namespace {

using testing::FillSession;

// 3 x 3 points 0, 1, 2 per side, centre (1, 1); grid point (3, 1) has value 0.5.
void FillThreeByThree(Session& s, double azimuth, double elevation, double height_factor = 10) {
  // The function receives coordinates from 0 while grid points count from 1, so x = 2, y = 0 is
  // point (3, 1). The other values differ from point to point, which lets a mix-up of rows and
  // columns show.
  FillSession(
      s, {.data = 3, .step = 1, .azimuth = azimuth, .elevation = elevation, .height_factor = height_factor},
      [](double x, double y) { return x == 2 && y == 0 ? 0.5 : 0.1 * x + 0.01 * y; });
}

// The factor is about 2.3e-12 larger than pi / 180. Replacing it by the precise quotient would
// change the sines and cosines that the tests below compare exactly.
TEST(ProjectionTest, DegreeFactorIsTheRoundedOne) {
  EXPECT_EQ(kDegreeFactor, 0.017453292522222223);
  EXPECT_NE(kDegreeFactor, 3.14159265358979323846 / 180);
}

TEST(ProjectionTest, ExactTopViewIgnoresHeights) {
  Session s;
  FillThreeByThree(s, 180, 90);
  ProjectGrid(s);
  EXPECT_EQ(double(s.CenterX), 1);
  EXPECT_EQ(double(s.CenterY), 1);
  EXPECT_EQ(double(s.BaseZ), 0);
  EXPECT_EQ(double(s.SinAzimuth), 0);
  EXPECT_EQ(double(s.CosAzimuth), -1);
  EXPECT_EQ(double(s.SinElevation), 1);
  EXPECT_EQ(double(s.CosElevation), 0);
  // There is no element 13 in the list: height never moves a point sideways, only up or down
  // through ViewM23, which is 0 here.
  const double expected[8] = {1, 0, 0, 1, 0, 0, 0, 1};
  const double actual[8] = {s.ViewM11, s.ViewM12, s.ViewM21, s.ViewM22,
                            s.ViewM23, s.ViewM31, s.ViewM32, s.ViewM33};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(actual[k], expected[k]) << "element " << k;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(s.ProjectedX(i, j), s.GridX(i) - 1) << i << "," << j;
      EXPECT_EQ(s.ProjectedY(i, j), s.GridY(j) - 1) << i << "," << j;
    }
  }
  EXPECT_EQ(s.ProjectedX(3, 1), 1);
  EXPECT_EQ(s.ProjectedY(3, 1), -1);
}

TEST(ProjectionTest, WorkedValuesAt225And45) {
  Session s;
  FillThreeByThree(s, 225, 45);
  ProjectGrid(s);
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(s.ViewM11, h, 1e-9);
  EXPECT_NEAR(s.ViewM12, -h, 1e-9);
  EXPECT_NEAR(s.ViewM21, 0.5, 1e-9);
  EXPECT_NEAR(s.ViewM22, 0.5, 1e-9);
  EXPECT_NEAR(s.ViewM23, h, 1e-9);
  EXPECT_NEAR(s.ViewM31, -0.5, 1e-9);
  EXPECT_NEAR(s.ViewM32, -0.5, 1e-9);
  EXPECT_NEAR(s.ViewM33, h, 1e-9);
  // Row 3 is the cross product of rows 1 and 2 (the viewer's direction).
  EXPECT_NEAR(s.ViewM31, s.ViewM12 * s.ViewM23, 1e-15);
  EXPECT_NEAR(s.ViewM32, -s.ViewM11 * s.ViewM23, 1e-15);
  EXPECT_NEAR(s.ViewM33, s.ViewM11 * s.ViewM22 - s.ViewM12 * s.ViewM21, 1e-15);
  // (3, 1): dx = 1, dy = -1, height 0.5 * 10.
  EXPECT_NEAR(s.ProjectedX(3, 1), 2 * h, 1e-9);
  // The ground part cancels, 0.5 * 1 + 0.5 * -1 = 0, so only the height 5 times ViewM23 = h
  // remains.
  EXPECT_NEAR(s.ProjectedY(3, 1), 5 * h, 1e-9);
}

TEST(ProjectionTest, ZeroAnglesGiveTheSideView) {
  Session s;
  FillThreeByThree(s, 0, 0);
  ProjectGrid(s);
  EXPECT_EQ(double(s.ViewM21), 0);
  EXPECT_EQ(double(s.ViewM22), 0);
  EXPECT_EQ(double(s.ViewM23), 1);
  // ViewM11 is -1 at azimuth 0, so dx = 1 lands at -1: the picture is mirrored compared with
  // azimuth 180.
  EXPECT_EQ(s.ProjectedX(3, 1), -1);
  EXPECT_EQ(s.ProjectedY(3, 1), 0.5 * 10);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.ProjectedY(i, j), s.ZData(i, j) * 10) << i << "," << j;
  }
}

// Both angles must match together, and as numbers rather than as directions: 540 and -180 point
// the same way as 180 but still go through the sine and cosine.
TEST(ProjectionTest, OnlyExactly180And90TakeTheExactBranch) {
  struct Case {
    const char* name;
    double azimuth, elevation;
  };
  const Case cases[] = {{"azimuth 540", 540, 90},
                        {"elevation 90.0001", 180, 90.0001},
                        {"azimuth -180", -180, 90},
                        {"elevation 89.9", 180, 89.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    FillThreeByThree(s, c.azimuth, c.elevation);
    ProjectGrid(s);
    EXPECT_EQ(double(s.SinAzimuth), std::sin(c.azimuth * kDegreeFactor));
    EXPECT_EQ(double(s.CosElevation), std::cos(c.elevation * kDegreeFactor));
    EXPECT_NE(double(s.SinAzimuth), 0);
    // The residue grows with the angle: about 4.1e-10 at 180 and three times that, 1.23e-9, at
    // 540.
    EXPECT_LT(std::fabs(s.SinAzimuth), 2e-9);
  }
  // The residues the degree factor leaves, which the visibility test's 1e-9 guard absorbs.
  EXPECT_NEAR(std::sin(180 * kDegreeFactor), -4.1e-10, 0.05e-10);
  EXPECT_NEAR(std::cos(90 * kDegreeFactor), -2.05e-10, 0.05e-10);
}

// Session a has heights up to 36 and b has none, so equal ProjectedY tables show that factor 0
// removes the heights entirely.
TEST(ProjectionTest, ZeroHeightFactorFlattensAndUnfilledEntriesStayZero) {
  Session a, b;
  FillSession(a, {.data = 7, .step = 2, .azimuth = 225, .elevation = 45, .height_factor = 0},
              [](double x, double y) { return x * y; });
  FillSession(b, {.data = 7, .step = 2, .azimuth = 225, .elevation = 45, .height_factor = 0},
              [](double, double) { return 0.0; });
  ProjectGrid(a);
  ProjectGrid(b);
  // The arrays reach to the 7 data points per side, although step 2 samples only 0, 2, 4 and 6.
  // The loops therefore also visit index 0 and the entries past 4, which must hold 0.
  ASSERT_EQ(a.ProjectedX.upper_i(), 7u);
  ASSERT_EQ(a.ProjectedY.upper_j(), 7u);
  for (int i = 0; i <= 7; ++i) {
    for (int j = 0; j <= 7; ++j) {
      EXPECT_EQ(a.ProjectedY(i, j), b.ProjectedY(i, j)) << i << "," << j;
      if (i == 0 || j == 0 || i > 4 || j > 4) {  // 4 x 4 sampled points
        EXPECT_EQ(a.ProjectedX(i, j), 0) << i << "," << j;
        EXPECT_EQ(a.ProjectedY(i, j), 0) << i << "," << j;
      }
    }
  }
}

// A lone point is its own centre, so dx and dy are 0 and only the height is left. That it comes
// out as 2 also shows that heights are not measured from the grid's lowest value, which would give
// 0.
TEST(ProjectionTest, SingleColumnCentresOnIt) {
  Session s;
  FillSession(s, {.data = 1, .step = 1, .azimuth = 0, .elevation = 0}, [](double, double) { return 2.0; });
  ProjectGrid(s);
  EXPECT_EQ(double(s.CenterX), 0);
  EXPECT_EQ(s.ProjectedX(1, 1), 0);
  EXPECT_EQ(s.ProjectedY(1, 1), 2);
}

TEST(ProjectionTest, GridLargerThanItsArraysIsAnError) {
  Session s;
  FillSession(s, {.data = 5, .step = 1}, [](double, double) { return 0.0; });
  s.PointsX = 61;  // as if the counts of another grid were left over
  try {
    ProjectGrid(s);
    // FAIL returns from the test without throwing, so the handler below sees only what ProjectGrid
    // throws.
    FAIL() << "no error";
  } catch (const Error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("ProjectGrid"), std::string::npos) << message;
    EXPECT_NE(message.find("61 x 5"), std::string::npos) << message;
  }
  // The counts are checked before the output is allocated, so a refused grid leaves no half-filled
  // projection.
  EXPECT_FALSE(s.ProjectedX.allocated());
}

}  // namespace
}  // namespace qbem
