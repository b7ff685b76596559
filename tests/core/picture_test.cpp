#include "core/picture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace qbem {
namespace {

constexpr Rgb kRed{255, 0, 0};

// A 2 x 3 grid of points, point (i, j) at (10 i, j), i outer: index (i-1) 3 + (j-1).
std::vector<PicturePoint> SmallGrid() {
  std::vector<PicturePoint> points;
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 3; ++j) points.push_back({10.0f * i, float(j)});
  }
  return points;
}

Segment Between(PicturePoint a, PicturePoint b, Rgb colour = kWireframeColour) {
  return {a.x, a.y, b.x, b.y, colour};
}

// Lines and grid segments interleave in the order they were drawn; a grid segment that continues
// the run before it lengthens the run, one that does not (another stride, a gap, a line drawn in
// between, another colour) starts a run of its own.
TEST(PictureTest, LinesAndGridSegmentsKeepTheirDrawingOrder) {
  Picture p;
  const std::vector<PicturePoint> g = SmallGrid();
  const uint32_t grid = p.AddPointGrid(g);
  p.Line(-1, -2, -3, -4, kFrameColour);
  p.GridSegment(grid, 0, 1, kWireframeColour);  // (1, 1)-(1, 2)
  p.GridSegment(grid, 1, 1, kWireframeColour);  // (1, 2)-(1, 3): the same run
  p.GridSegment(grid, 0, 3, kWireframeColour);  // (1, 1)-(2, 1): another stride
  p.Line(5, 6, 7, 8, kFrameColour);
  p.GridSegment(grid, 3, 1, kWireframeColour);  // (2, 1)-(2, 2): after a line
  p.GridSegment(grid, 4, 1, kRed);              // (2, 2)-(2, 3): another colour
  p.GridSegment(grid, 1, 3, kRed);              // (1, 2)-(2, 2): another stride again
  p.GridSegment(grid, 2, 3, kRed);              // (1, 3)-(2, 3): not where that run ends

  const std::vector<Segment> want = {{-1, -2, -3, -4, kFrameColour},
                                     Between(g[0], g[1]),
                                     Between(g[1], g[2]),
                                     Between(g[0], g[3]),
                                     {5, 6, 7, 8, kFrameColour},
                                     Between(g[3], g[4]),
                                     Between(g[4], g[5], kRed),
                                     Between(g[1], g[4], kRed),
                                     Between(g[2], g[5], kRed)};
  EXPECT_EQ(p.ExpandSegments(), want);
  EXPECT_EQ(p.segment_count(), want.size());
  EXPECT_EQ(p.lines().size(), 2u);
  EXPECT_EQ(p.runs().size(), 6u);

  std::vector<std::size_t> indices;
  p.VisitSegments([&](const Segment&, std::size_t k) { indices.push_back(k); });
  const std::size_t run = Picture::kRunSegment;
  EXPECT_EQ(indices, (std::vector<std::size_t>{0, run, run, run, 1, run, run, run, run}));
}

// Segments drawn along a grid line at once are the display list the same segments drawn one by
// one give: the same runs, joined to the run before where they continue it.
TEST(PictureTest, GridSegmentsAtOnceAreTheSegmentsOneByOne) {
  Picture at_once, one_by_one;
  for (Picture* p : {&at_once, &one_by_one}) p->AddPointGrid(SmallGrid());
  at_once.GridSegments(0, 0, 1, 1, kWireframeColour);
  at_once.GridSegments(0, 1, 1, 1, kWireframeColour);  // continues the run
  at_once.GridSegments(0, 0, 3, 0, kRed);              // nothing
  at_once.GridSegments(0, 3, 1, 2, kWireframeColour);
  at_once.GridSegments(0, 0, 3, 1, kRed);
  for (const auto& [from, stride, colour] : {std::tuple{0u, 1u, kWireframeColour},
                                             {1u, 1u, kWireframeColour},
                                             {3u, 1u, kWireframeColour},
                                             {4u, 1u, kWireframeColour},
                                             {0u, 3u, kRed}}) {
    one_by_one.GridSegment(0, from, stride, colour);
  }
  EXPECT_EQ(at_once.runs(), one_by_one.runs());
  EXPECT_EQ(at_once.segment_count(), one_by_one.segment_count());
}

TEST(PictureTest, TakeFromMovesTheWholeDisplayListAndClsEmptiesIt) {
  Picture drawn;
  drawn.Scale(-50, -50, 50, 50);
  const uint32_t grid = drawn.AddPointGrid(SmallGrid());
  drawn.Line(1, 2, 3, 4, kRed);
  drawn.GridSegment(grid, 0, 3, kWireframeColour);
  const std::vector<Segment> segments = drawn.ExpandSegments();

  Picture shown;
  shown.Line(9, 9, 9, 9, kRed);
  const uint64_t revision = shown.revision();
  shown.TakeFrom(drawn);
  EXPECT_EQ(shown.ExpandSegments(), segments);
  EXPECT_EQ(shown.scale(), (UserScale{-50, -50, 50, 50}));
  EXPECT_GT(shown.revision(), revision);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(drawn.segment_count(), 0u);

  shown.Cls();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(shown.segment_count(), 0u);
  EXPECT_TRUE(shown.ExpandSegments().empty());
}

}  // namespace
}  // namespace qbem
