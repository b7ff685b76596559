#include "overview/coarse_frame.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/session_fixture.h"

namespace qbem {
namespace {

TEST(CoarseFrameTest, TheStepBringsAFrameWithinItsBudgetAndKeepsTheFarEdgesWhereItCan) {
  const struct Case {
    const char* name;
    double full_ms, budget_ms;
    int points_x, points_y, step;
  } cases[] = {
      {"a full frame that fits", 11, 12, 801, 801, 1},
      {"a small grid however slow", 500, 12, 81, 81, 1},
      {"801: 5x over wants 3, 4 divides 800", 60, 12, 801, 801, 4},
      {"1601: 20x over wants 5, which divides 1600", 240, 12, 1601, 1601, 5},
      {"999 + 1 points: 3 divides 999", 40, 12, 1000, 1000, 3},
      {"no divisor in k .. 2k - 1: k itself", 40, 12, 1002, 1002, 2},
      {"columns and rows differ: a step that divides both", 60, 12, 801, 401, 4},
      {"never fewer than 3 points a side", 1e9, 12, 101, 201, 50},
      {"no budget", 60, 0, 801, 801, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoarseStep(c.full_ms, c.budget_ms, c.points_x, c.points_y), c.step);
  }
}

// A 7 x 5 field with step 2, thinned by 2: columns 1, 3, 5, 7 and rows 1, 3, 5 keep their values
// and plot coordinates exactly, the steps double, and the rest of the Session comes along.
TEST(CoarseFrameTest, AThinnedSessionKeepsEveryKthValueExactlyAndTheSettings) {
  Session full;
  full.DataX = 13;
  full.DataY = 9;
  full.StepX = 2;
  full.StepY = 2;
  full.PointsX = 7;
  full.PointsY = 5;
  full.GridX.Allocate(7);
  full.GridY.Allocate(5);
  full.ZData.Allocate(7, 5);
  for (std::size_t i = 1; i <= 7; ++i) {
    full.GridX(i) = 2.0 * static_cast<double>(i - 1);
    for (std::size_t j = 1; j <= 5; ++j) full.ZData(i, j) = static_cast<double>(10 * i + j) / 3;
  }
  for (std::size_t j = 1; j <= 5; ++j) full.GridY(j) = 2.0 * static_cast<double>(j - 1);
  full.EndX = 12;
  full.EndY = 8;
  full.ZMax = 7.5;
  full.MaxI = 7;
  full.MaxJ = 4;
  full.FieldReadKey = "hill.ex\n13";
  full.InputFileName = "hill.ex";

  Session coarse;
  ASSERT_TRUE(CoarsenSession(full, 2, coarse));
  EXPECT_EQ(static_cast<double>(coarse.PointsX), 4);
  EXPECT_EQ(coarse.PointsY, 3);
  EXPECT_EQ(coarse.StepX, 4);
  // The grid is the coarse one's own size, so the view's arrays are no larger than it needs.
  EXPECT_EQ(static_cast<double>(coarse.DataX), 4);
  EXPECT_EQ(static_cast<double>(coarse.DataY), 3);
  EXPECT_EQ(static_cast<double>(coarse.StepY), 4);
  EXPECT_EQ(static_cast<double>(coarse.EndX), 12);
  EXPECT_EQ(static_cast<double>(coarse.EndY), 8);
  for (std::size_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(coarse.GridX(i), full.GridX(2 * i - 1));
    for (std::size_t j = 1; j <= 3; ++j) EXPECT_EQ(coarse.ZData(i, j), full.ZData(2 * i - 1, 2 * j - 1));
  }
  EXPECT_EQ(static_cast<double>(coarse.ZMax), 7.5);  // the full field's extremes and peak
  EXPECT_EQ(static_cast<double>(coarse.MaxI), 7);
  EXPECT_EQ(coarse.FieldReadKey, full.FieldReadKey);
  EXPECT_EQ(coarse.InputFileName, "hill.ex");

  const Session before = coarse;
  EXPECT_FALSE(CoarsenSession(full, 3, coarse));  // 5 rows leave fewer than 3 at step 3
  EXPECT_FALSE(CoarsenSession(full, 1, coarse));
  EXPECT_TRUE(coarse == before);
}

// An n x n field at step 1, every value its own.
Session Field(int n, const std::string& key) {
  Session s;
  testing::FillSession(s, {.data = n}, [](double x, double y) { return (x + 1) * 1000 + (y + 1); });
  s.FieldReadKey = key;
  return s;
}

// A drag's frames: full until a full frame has been measured; then on the copy whose step fits
// the budget, coarser when a coarse frame overruns; over another field, at once from the time per
// point of the last full frame; and full again once a full frame fits.
TEST(CoarseFrameTest, ADragThinsItsFramesFromTheTimesOfTheFramesItDrew) {
  Session a = Field(201, "a"), b = Field(401, "b");
  DragFrames frames;
  EXPECT_EQ(&frames.FrameSession(a), &a);
  frames.FrameDrawn(a, a, 60);  // 5x the budget of 12 ms: step 3, made 4 to keep the far edges
  Session& coarse = frames.FrameSession(a);
  ASSERT_NE(&coarse, &a);
  EXPECT_EQ(static_cast<double>(coarse.PointsX), 51);
  EXPECT_EQ(coarse.StepX, 4);
  EXPECT_EQ(coarse.ZData(2, 3), a.ZData(5, 9));
  frames.FrameDrawn(coarse, a, 5);
  EXPECT_TRUE(frames.CoarseShown());
  frames.FrameDrawn(coarse, a, 30);  // over the budget at step 4: as a full frame of 480 ms
  EXPECT_EQ(static_cast<double>(frames.FrameSession(a).PointsX), 26);

  // 401 x 401 at 60 ms per 201 x 201 points: about 239 ms, step 5.
  Session& other = frames.FrameSession(b);
  ASSERT_NE(&other, &b);
  EXPECT_EQ(static_cast<double>(other.PointsX), 81);
  EXPECT_EQ(other.ZData(81, 81), b.ZData(401, 401));
  frames.FrameDrawn(b, b, 10);
  EXPECT_FALSE(frames.CoarseShown());
  EXPECT_EQ(&frames.FrameSession(b), &b);
}

}  // namespace
}  // namespace qbem
