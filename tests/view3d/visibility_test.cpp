#include "view3d/visibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "support/view3d_support.h"
#include "view3d/projection.h"
#include "view3d/sampled_grid.h"
#include "view3d/sightline.h"

namespace qbem {
namespace {

using test::HiddenPoints;
using test::PlainTable;
using test::PlainVisible;
using testing::FillSession;

// Every entry of two tables, 0..upper included, bit for bit.
void ExpectSameTable(const Grid2D<std::int8_t>& a, const Grid2D<std::int8_t>& b) {
  ASSERT_EQ(a.upper_i(), b.upper_i());
  ASSERT_EQ(a.upper_j(), b.upper_j());
  int differences = 0;
  for (std::size_t i = 0; i <= a.upper_i(); ++i) {
    for (std::size_t j = 0; j <= a.upper_j(); ++j) {
      if (a(i, j) != b(i, j) && ++differences <= 5) ADD_FAILURE() << "differs at " << i << "," << j;
    }
  }
  EXPECT_EQ(differences, 0);
}

double Peak(double x, double y) {
  return x == 2 && y == 2 ? 2.0 : 0.0;
}

TEST(VisibilityTest, PeakHidesExactlyThePointsBehindIt) {
  Session s;
  FillSession(s, {.data = 5, .step = 1, .azimuth = 225, .elevation = 20, .height_factor = 1}, Peak);
  ProjectGrid(s);
  ComputeVisibility(s);
  const std::vector<std::pair<int, int>> expected = {{4, 4}, {5, 5}};
  EXPECT_EQ(HiddenPoints(s.VisibilityTable, s), expected);
  EXPECT_EQ(s.VisibilityTable(5, 4), 1);
  EXPECT_EQ(s.VisibilityTable(0, 3), 0);  // index 0 is never used
}

TEST(VisibilityTest, ViewsFromTheTopSeeEverything) {
  for (double azimuth : {180.0, 225.0, 17.0}) {
    SCOPED_TRACE(azimuth);
    Session s;
    FillSession(s, {.data = 61, .step = 1, .azimuth = azimuth, .elevation = 90, .height_factor = 10},
                test::RippledPattern);
    ProjectGrid(s);
    ComputeVisibility(s);
    EXPECT_TRUE(HiddenPoints(s.VisibilityTable, s).empty());
  }
}

// Views along the axes (one search skipped through the 1e-9 guard), oblique views and the side
// view, on the peak and on a rippled grid of 13 x 10 points (step 2.5): the fast search agrees with the plain
// one.
TEST(VisibilityTest, MatchesThePlainSearchOnEveryView) {
  const double azimuths[] = {0, 45, 90, 135, 180, 225, 270, 315, 30, 200, -60};
  const double elevations[] = {0, 20, 45, 70, 89, -20};
  for (int grid = 0; grid < 2; ++grid) {
    for (double azimuth : azimuths) {
      for (double elevation : elevations) {
        SCOPED_TRACE(std::string(grid == 0 ? "peak" : "rippled") + " at " + std::to_string(azimuth) + "/" +
                     std::to_string(elevation));
        Session s;
        if (grid == 0) {
          FillSession(s,
                      {.data = 5, .step = 1, .azimuth = azimuth, .elevation = elevation, .height_factor = 1},
                      Peak);
        } else {
          FillSession(
              s, {.data = 25, .step = 2.5, .azimuth = azimuth, .elevation = elevation, .height_factor = 5},
              [](double x, double y) { return test::RippledPattern(2.5 * x, 2.5 * y); });
        }
        ProjectGrid(s);
        ComputeVisibility(s, 1);
        ExpectSameTable(s.VisibilityTable, PlainTable(s));
      }
    }
  }
}

// Points anywhere in and around the grid (the bisection midpoints of the clipped wireframe are off
// the grid points), at heights from below to above the surface.
TEST(VisibilityTest, PointsOffTheGridMatchThePlainSearch) {
  Session s;
  FillSession(s, {.data = 61, .step = 2.5, .azimuth = 200, .elevation = 25, .height_factor = 10},
              test::RippledPattern);
  ProjectGrid(s);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(-3, 63), height(-5, 45), far(-400, 400);
  // As ComputeVisibility and the clipped wireframe search (with the height cut) and as a single
  // TestVisibility searches (without).
  const SightlineSearch with_cut(s, s, ViewTransform(s, s.HeightFactor), CheckSampledGrid(s, "test"), true);
  int hidden = 0;
  for (int k = 0; k < 4000; ++k) {
    // One point in eight far outside the grid, where no band of the block bounds reaches.
    const bool outside = k % 8 == 0;
    const double x = outside ? far(random) : across(random), y = outside ? far(random) : across(random);
    const double z = height(random);
    const bool visible = PlainVisible(s, x, y, z);
    ASSERT_EQ(TestVisibility(s, x, y, z), visible) << x << "," << y << "," << z;
    ASSERT_EQ(with_cut.Visible(x, y, z), visible) << x << "," << y << "," << z;
    hidden += visible ? 0 : 1;
  }
  EXPECT_GT(hidden, 200);
}

TEST(VisibilityTest, ThreadsAndShortcutsGiveThePlainTable) {
  struct Case {
    const char* name;
    double step, azimuth, elevation, height_factor;
  };
  const Case cases[] = {{"61 x 61 at 225/30", 1, 225, 30, 20},
                        {"61 x 61 at 30/20", 1, 30, 20, 10},
                        {"step 2.5 (31 x 25) at 225/20", 2.5, 225, 20, 20},
                        {"step 2.5 (31 x 25) at 100/15", 2.5, 100, 15, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    FillSession(s,
                {.data = 61,
                 .step = c.step,
                 .azimuth = c.azimuth,
                 .elevation = c.elevation,
                 .height_factor = c.height_factor},
                test::RippledPattern);
    ProjectGrid(s);
    const Grid2D<std::int8_t> plain = PlainTable(s);
    const std::size_t hidden = HiddenPoints(plain, s).size();
    EXPECT_GT(hidden, static_cast<std::size_t>(s.PointsX * s.PointsY / 10)) << "too few hidden points";
    EXPECT_LT(hidden, static_cast<std::size_t>(s.PointsX * s.PointsY * 9 / 10));
    for (int threads : {1, 7, 0}) {
      SCOPED_TRACE(threads);
      ComputeVisibility(s, threads);
      ExpectSameTable(s.VisibilityTable, plain);
    }
  }
}

// The skipping over blocks of lines must leave every decision the wireframe takes as it was: the
// table, and every bisection point of every segment whose ends differ, round after round (the
// records written then follow from these decisions alone). Low, middle, steep, nearly top and
// from-below views, flat to very tall surfaces, on a 61 x 61 pattern with ridges and valleys, on a
// 101 x 81 one with unequal steps (2 and 2.5), whose longer lines pass over larger blocks, and on
// 61 x 61 random heights, where a single point next to a line of sight can decide.
TEST(VisibilityTest, BlockSkippingKeepsEveryDecisionOfThePlainSearch) {
  struct Grid {
    const char* name;
    int data;
    double step;
    bool random;
  };
  const Grid grids[] = {{"61 x 61", 61, 1, false},
                        {"101 x 81, steps 2 and 2.5", 201, 2.5, false},
                        {"61 x 61 random", 61, 1, true}};
  constexpr int kRounds = 4;
  for (const Grid& g : grids) {
    for (double azimuth : {225.0, 30.0}) {
      for (double elevation : {0.5, 10.0, 45.0, 89.9, -45.0}) {
        for (double height_factor : {1.0, 10.0, 320.0}) {
          SCOPED_TRACE(std::string(g.name) + " at " + std::to_string(azimuth) + "/" +
                       std::to_string(elevation) + " height factor " + std::to_string(height_factor));
          Session s;
          const double scale = 60.0 / (g.data - 1);
          std::mt19937 random(11);
          std::uniform_real_distribution<double> noise(0, 1);
          FillSession(s,
                      {.data = g.data,
                       .step = g.step,
                       .azimuth = azimuth,
                       .elevation = elevation,
                       .height_factor = height_factor},
                      [&](double x, double y) {
                        return g.random ? noise(random) : test::RippledPattern(scale * x, scale * y);
                      });
          ProjectGrid(s);
          const Grid2D<std::int8_t> plain = PlainTable(s);
          ComputeVisibility(s, 3);
          ExpectSameTable(s.VisibilityTable, plain);

          const SightlineSearch search(s, s, ViewTransform(s, s.HeightFactor), CheckSampledGrid(s, "test"),
                                       true);
          // The bisection of the clipped wireframe from the visible end toward the hidden one,
          // each round following the plain search's answer.
          const auto check_segment = [&](int i1, int j1, int i2, int j2) {
            if ((plain(i1, j1) > 0) == (plain(i2, j2) > 0)) return;
            if (plain(i1, j1) < 0) {
              std::swap(i1, i2);
              std::swap(j1, j2);
            }
            double x1 = s.GridX(i1), y1 = s.GridY(j1), z1 = ScaleHeight(s, s.ZData(i1, j1));
            double x2 = s.GridX(i2), y2 = s.GridY(j2), z2 = ScaleHeight(s, s.ZData(i2, j2));
            for (int round = 0; round < kRounds; ++round) {
              const double x = (x1 + x2) / 2, y = (y1 + y2) / 2, z = (z1 + z2) / 2;
              const bool visible = PlainVisible(s, x, y, z);
              ASSERT_EQ(search.Visible(x, y, z), visible) << i1 << "," << j1 << " to " << i2 << "," << j2;
              (visible ? x1 : x2) = x;
              (visible ? y1 : y2) = y;
              (visible ? z1 : z2) = z;
            }
          };
          const int px = static_cast<int>(s.PointsX), py = s.PointsY;
          for (int i = 1; i <= px; ++i) {
            for (int j = 1; j <= py; ++j) {
              if (j < py) check_segment(i, j, i, j + 1);
              if (i < px) check_segment(i, j, i + 1, j);
            }
          }
        }
      }
    }
  }
}

// With epsilon 0 the gap 0 at a point's own column or row counts as being both below and above.
// At azimuth 180 the column search is skipped (|ViewM31| is a residue below 1e-9): the points of
// the last column see their own column at t = 0 but do not count it, and stay visible.
TEST(VisibilityTest, FlatSurfaceHidesEveryInteriorPoint) {
  struct Case {
    const char* name;
    double azimuth, height_factor;
  };
  const Case cases[] = {{"flat at 225", 225, 1}, {"height factor 0 at 225", 225, 0}, {"flat at 180", 180, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    const double hf = c.height_factor;
    FillSession(s, {.data = 6, .step = 1, .azimuth = c.azimuth, .elevation = 20, .height_factor = hf},
                [hf](double x, double y) { return hf == 0 ? x + y : 1.0; });
    ProjectGrid(s);
    ComputeVisibility(s);
    for (int i = 2; i < 6; ++i) {
      for (int j = 2; j < 6; ++j) EXPECT_EQ(s.VisibilityTable(i, j), -1) << i << "," << j;
    }
    // The corner nearest the viewer meets its own lines on the grid's edge, where nothing counts.
    EXPECT_EQ(s.VisibilityTable(1, 1), 1);
    if (c.azimuth == 180) {
      for (int j = 2; j < 6; ++j) EXPECT_EQ(s.VisibilityTable(6, j), 1) << j;
    }
    ExpectSameTable(s.VisibilityTable, PlainTable(s));
  }
}

// A view set by hand along +x (ViewM31 = 1, ViewM32 = 0): only the column search runs, each
// crossing at the point's own y. 5 x 5 grid, steps 1, a wall of height 1 at x = 2 on the last row.
struct AlongX : ::testing::Test {
  void SetUp() override {
    FillSession(s, {.data = 5, .step = 1}, [](double x, double y) { return x == 2 && y == 4 ? 1.0 : 0.0; });
    s.BaseZ = 0;
    s.ViewM31 = 1;
    s.ViewM32 = 0;
    s.ViewM33 = 0;
  }
  Session s;
};

TEST_F(AlongX, CrossingJustShortOfTheLastRowUsesTheLastCell) {
  // At y = 4 - 1e-7 the cell index comes out as 5 = PointsY and moves back to 4.
  EXPECT_FALSE(TestVisibility(s, 1, 4 - 1e-7, 0.5));
  EXPECT_FALSE(PlainVisible(s, 1, 4 - 1e-7, 0.5));
  EXPECT_TRUE(TestVisibility(s, 1, 3 - 1e-7, 0.5));  // a row lower the wall is not there
}

TEST_F(AlongX, CrossingJustShortOfARowTakesTheCellAboveIt) {
  // At y = 3 - 1e-6 the crossing falls into the cell of rows 4..5 and the steep rise to row 5
  // (extrapolated back) puts the surface at -1, below the point: one gap -0.5, one +0.5.
  s.ZData(3, 5) = 1e6;
  s.ZMax = 1;  // keeps epsilon at 1e-4
  EXPECT_FALSE(TestVisibility(s, 1, 3 - 1e-6, -0.5));
  EXPECT_FALSE(PlainVisible(s, 1, 3 - 1e-6, -0.5));
}

TEST_F(AlongX, CrossingOnTheFirstOrLastRowIsNotCounted) {
  s.ZData(3, 1) = 1;  // a wall on the first row too; counted, either would hide the point
  EXPECT_TRUE(TestVisibility(s, 1, 4, 0.5));
  EXPECT_TRUE(TestVisibility(s, 1, 0, 0.5));
  EXPECT_FALSE(TestVisibility(s, 1, 1e-7, 0.5));
}

TEST_F(AlongX, LeavingTheGridEarlyOrStayingBelowKeepsAPointVisible) {
  // From the last column the line of sight meets one column only, however deep the point lies.
  EXPECT_TRUE(TestVisibility(s, 4, 2, -100));
  // Below the surface at every crossing (gaps -1 and less), never above it.
  s.ZData(3, 3) = 5;
  s.ZMax = 5;
  EXPECT_TRUE(TestVisibility(s, 0, 2, -1));
  // The raised point above the line of sight, the flat rest below it: hidden.
  EXPECT_FALSE(TestVisibility(s, 0, 2, 1));
}

// The line of sight runs up (or right) at a slant and leaves across the far edge; the one
// crossing above the surface is the last one, a tenth of a step short of that edge.
TEST(VisibilityTest, LastCrossingBeforeTheFarEdgeCounts) {
  for (bool columns : {true, false}) {
    SCOPED_TRACE(columns ? "column search" : "row search");
    Session s;
    FillSession(s, {.data = 5, .step = 1}, [](double, double) { return 0.0; });
    s.BaseZ = 0;
    s.ViewM31 = columns ? 0.8 : 0.6;
    s.ViewM32 = columns ? 0.6 : 0.8;
    s.ViewM33 = 0;
    s.ZData(columns ? 5 : 4, columns ? 4 : 5) = -3;
    s.ZData(5, 5) = -3;
    s.ZMin = -3;
    const double x = columns ? 0 : 0.9, y = columns ? 0.9 : 0;
    EXPECT_FALSE(TestVisibility(s, x, y, -1));
    EXPECT_FALSE(PlainVisible(s, x, y, -1));
  }
}

TEST(VisibilityTest, GridLargerThanItsArraysIsAnError) {
  Session s;
  FillSession(s, {.data = 5, .step = 1}, Peak);
  ProjectGrid(s);
  s.PointsY = 9;
  EXPECT_THROW(ComputeVisibility(s), Error);
  EXPECT_THROW(TestVisibility(s, 1, 1, 0), Error);
}

}  // namespace
}  // namespace qbem
