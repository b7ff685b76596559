#include "analysis/cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/error.h"
#include "support/messages.h"

namespace qbem {
namespace {

// A sampled field of points x points with steps (step_x, step_y) whose value at grid coordinates
// (x, y) is f(x, y), laid out as ReadFieldData leaves it.
SampledField FieldOf(int points, double step_x, double step_y,
                     const std::function<double(double, double)>& f) {
  SampledField field;
  const auto n = static_cast<std::size_t>(points);
  field.ZData.Allocate(n, n);
  field.GridX.Allocate(n);
  field.GridY.Allocate(n);
  for (int i = 1; i <= points; ++i) field.GridX(static_cast<std::size_t>(i)) = (i - 1) * step_x;
  for (int j = 1; j <= points; ++j) field.GridY(static_cast<std::size_t>(j)) = (j - 1) * step_y;
  for (int i = 1; i <= points; ++i) {
    for (int j = 1; j <= points; ++j) {
      field.ZData(static_cast<std::size_t>(i), static_cast<std::size_t>(j)) =
          f(field.GridX(static_cast<std::size_t>(i)), field.GridY(static_cast<std::size_t>(j)));
    }
  }
  field.PointsX = points;
  field.PointsY = static_cast<int16_t>(points);
  field.EndX = (points - 1) * step_x;
  field.EndY = (points - 1) * step_y;
  return field;
}

CutProfile Cut(const SampledField& field, std::string_view text) {
  const CutRequest request = ParseCutRequest(text);
  return SampleCut(field, CutPathOf(field, request), CutName(request));
}

// A cut of the phase angle: across the cut at +-180 degrees the value between 170 and -170 is 180,
// not 0; a place whose mix takes a masked point (not a number) has no value, which the plot shows as
// a gap and the CSV leaves out.
TEST(CutTest, APhaseAngleCutCrossesTheCutAtItsPhaseAndLeavesMaskedPlacesOut) {
  const double kMasked = std::numeric_limits<double>::quiet_NaN();
  const double row[5] = {150, 170, -170, kMasked, -130};  // along x at every y
  SampledField field = FieldOf(5, 1, 1, [&](double x, double) { return row[static_cast<int>(x)]; });
  field.PhaseAngle = true;
  EXPECT_EQ(SampleGridAt(field, 1.5, 2), 180);
  EXPECT_EQ(SampleGridAt(field, 1.25, 2), 175);
  EXPECT_EQ(SampleGridAt(field, 0.5, 2), 160);
  EXPECT_TRUE(std::isnan(SampleGridAt(field, 2.5, 2)));
  EXPECT_EQ(SampleGridAt(field, 4, 2), -130);  // on a grid point beside the masked one: its own value

  // A grid point in a cell across the cut is its own angle to the last digit, and on a row only its
  // two points decide whether the mix crosses the cut, whatever the other row holds (masked here).
  const double corner = -90.123456789012351;
  const auto cell = [&](double lower_left) {
    SampledField two = FieldOf(2, 1, 1, [&](double x, double y) {
      return y == 1 ? (x == 0 ? 170.0 : -170.0) : (x == 0 ? lower_left : kMasked);
    });
    two.PhaseAngle = true;
    return two;
  };
  EXPECT_EQ(SampleGridAt(cell(corner), 0, 0), corner);
  EXPECT_EQ(SampleGridAt(cell(kMasked), 0.5, 1), 180);

  const CutProfile cut = Cut(field, "x");
  EXPECT_TRUE(cut.cyclic);
  ASSERT_EQ(cut.points.size(), 5u);
  EXPECT_TRUE(std::isnan(cut.points[3].value));
  EXPECT_EQ(CutCsv(cut), "distance,x,y,value\r\n-2,0,2,150\r\n-1,1,2,170\r\n0,2,2,-170\r\n2,4,2,-130\r\n");
  EXPECT_NE(CutReadoutText(cut, cut.points[3]).find("value masked"), std::string::npos);
}

// The presets through the centre of an odd grid take the centre row (along x) and the centre
// column (along y) point for point, whatever the steps, and count the distance from the centre.
TEST(CutTest, PresetsThroughTheCentreOfAnOddGridAreItsCentreRowAndColumn) {
  const auto noise = [](double x, double y) {
    return std::sin(x * 1.7 + 0.3) * std::cos(y * 0.9) + 0.01 * x * y;
  };
  const struct {
    const char* name;
    int points;
    double step_x, step_y;
  } cases[] = {
      {"9 points, step 1", 9, 1, 1}, {"7 points, step 2", 7, 2, 2}, {"5 points, step 2 by 2.5", 5, 2, 2.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SampledField field = FieldOf(c.points, c.step_x, c.step_y, noise);
    const std::size_t centre = static_cast<std::size_t>(c.points / 2 + 1);
    const CutProfile along_x = Cut(field, "x");
    const CutProfile along_y = Cut(field, "y");
    ASSERT_EQ(along_x.points.size(), static_cast<std::size_t>(c.points));
    ASSERT_EQ(along_y.points.size(), static_cast<std::size_t>(c.points));
    for (std::size_t k = 0; k < along_x.points.size(); ++k) {
      const CutPoint& px = along_x.points[k];
      EXPECT_EQ(px.value, field.ZData(k + 1, centre)) << k;
      EXPECT_EQ(px.x, field.GridX(k + 1));
      EXPECT_EQ(px.y, field.GridY(centre));
      EXPECT_DOUBLE_EQ(px.position, field.GridX(k + 1) - field.GridX(centre));
      const CutPoint& py = along_y.points[k];
      EXPECT_EQ(py.value, field.ZData(centre, k + 1)) << k;
      EXPECT_DOUBLE_EQ(py.position, field.GridY(k + 1) - field.GridY(centre));
    }
  }
}

// Between grid points the value is bilinear in the cell: a field that is itself bilinear in each
// cell (a + b x + c y + d x y) comes back exactly, and a hand-made 2 x 2 cell gives the weights.
TEST(CutTest, PlacesBetweenGridPointsAreBilinearInTheirCell) {
  const auto bilinear = [](double x, double y) { return 0.5 + 2 * x - 3 * y + 0.75 * x * y; };
  const SampledField field = FieldOf(11, 1, 1, bilinear);
  for (const char* text : {"angle:30", "angle:-61.5", "angle:135"}) {
    SCOPED_TRACE(text);
    const CutProfile profile = Cut(field, text);
    ASSERT_GT(profile.points.size(), 5u);
    for (const CutPoint& p : profile.points) EXPECT_NEAR(p.value, bilinear(p.x, p.y), 1e-12);
  }
  // Corners 1 at (0, 0), 2 at (1, 0), 4 at (0, 1), 8 at (1, 1): at (0.25, 0.5) the value is
  // 0.5 (0.75 * 1 + 0.25 * 2) + 0.5 (0.75 * 4 + 0.25 * 8) = 3.125.
  const SampledField cell =
      FieldOf(2, 1, 1, [](double x, double y) { return (x == 0 ? 1 : 2) * (y == 0 ? 1 : 4); });
  EXPECT_DOUBLE_EQ(SampleGridAt(cell, 0.25, 0.5), 3.125);
  EXPECT_EQ(SampleGridAt(cell, 1, 0), 2);
  EXPECT_DOUBLE_EQ(SampleGridAt(cell, 1, 0.25), 2 + 0.25 * 6);
  // A drawn line keeps its own ends and counts from its start.
  CutRequest drawn;
  drawn.preset = CutPreset::kDrawn;
  drawn.x0 = 0.25, drawn.y0 = 0.5, drawn.x1 = 0.75, drawn.y1 = 0.5;
  const CutProfile line = SampleCut(cell, CutPathOf(cell, drawn), "drawn");
  ASSERT_EQ(line.points.size(), 2u);
  EXPECT_DOUBLE_EQ(line.points.front().value, 3.125);
  EXPECT_DOUBLE_EQ(line.points.back().position, 0.5);
}

// A circle about the centre of a TE11 pattern, Hz = J1(kc r) cos phi, follows cos phi at the
// amplitude J1(kc R), peaks at 0 and 180 degrees and passes 0 at 90 and 270.
TEST(CutTest, ACircleThroughATE11PatternFollowsItsCosine) {
  const int points = 101;
  const double radius = 50, kc = 1.8412 / radius;  // the first zero of J1' at the wall
  const SampledField field = FieldOf(points, 1, 1, [&](double x, double y) {
    const double dx = x - 50, dy = y - 50, r = std::hypot(dx, dy);
    return r == 0 ? 0 : std::cyl_bessel_j(1, kc * r) * dx / r;
  });
  const double cut_radius = 30;
  const double amplitude = std::cyl_bessel_j(1, kc * cut_radius);
  const CutProfile circle = Cut(field, "circle:30");
  ASSERT_EQ(circle.points.size(), 361u);
  EXPECT_EQ(circle.shape, CutShape::kCircle);
  for (const CutPoint& p : circle.points) {
    EXPECT_NEAR(p.value, amplitude * std::cos(p.position * M_PI / 180), 2e-4 * amplitude) << p.position;
    EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), cut_radius, 1e-9);
  }
  EXPECT_EQ(circle.points[90].x, 50);  // the quarter points lie on grid lines exactly
  EXPECT_EQ(circle.points[90].y, 80);
  const std::string csv = CutCsv(circle);
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "angle_deg,x,y,value\r\n");
  EXPECT_NE(csv.find("\r\n90,50,80,"), std::string::npos);
}

// The Cut window's readout names the point of the cut nearest to the pointer's place along it.
TEST(CutTest, TheReadoutTakesThePointNearestThePointersPlace) {
  const SampledField field = FieldOf(5, 1, 1, [](double x, double y) { return 10 * x + y; });
  const CutProfile along_x = Cut(field, "x");
  const struct {
    const char* name;
    double position;
    const char* text;
  } cases[] = {
      {"before the start", -7, "x   distance -2   x 0, y 2   value 2"},
      {"nearer the first", -1.6, "x   distance -2   x 0, y 2   value 2"},
      {"halfway goes back", -1.5, "x   distance -2   x 0, y 2   value 2"},
      {"on a point", 1, "x   distance 1   x 3, y 2   value 32"},
      {"beyond the end", 9, "x   distance 2   x 4, y 2   value 42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CutPoint* point = NearestCutPoint(along_x, c.position);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(CutReadoutText(along_x, *point), c.text);
  }
  const CutProfile circle = Cut(field, "circle:2");
  EXPECT_EQ(CutReadoutText(circle, *NearestCutPoint(circle, 90.2)),
            "circle2   angle 90   x 2, y 4   value 24");
  // Between the grid points the readout shows 7 significant digits, as the labels do.
  const CutProfile slant = Cut(field, "angle:30");
  EXPECT_EQ(CutReadoutText(slant, *NearestCutPoint(slant, 1)),
            "angle30   distance 1.385641   x 3.2, y 2.69282   value 34.69282");
  EXPECT_EQ(NearestCutPoint(CutProfile{}, 0), nullptr);
}

TEST(CutTest, RequestsThatCannotBeCutSayWhy) {
  const SampledField field = FieldOf(9, 1, 1, [](double x, double) { return x; });
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"z", "\"z\" is not one of the cuts"},
      {"angle:", "needs a number after \"angle:\""},
      {"angle:1e999", "needs a number after \"angle:\""},
      {"circle:-2", "needs a radius above 0"},
      {"circle:4.5", "at most 4 grid units"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Cut(field, c.text);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  CutRequest outside;
  outside.preset = CutPreset::kDrawn;
  outside.x0 = 10, outside.y0 = 10, outside.x1 = 12, outside.y1 = 11;
  EXPECT_THROW(CutPathOf(field, outside), Error);
  EXPECT_THROW(CutPathOf(SampledField{}, ParseCutRequest("x")), Error);
  EXPECT_EQ(CutName(ParseCutRequest("angle:22.5")), "angle22.5");
}

}  // namespace
}  // namespace qbem
