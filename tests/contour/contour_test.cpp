/*
 * Checks the contour map that DrawMap adds to a picture: where the lines of a level cross a cell,
 * in what order and colour they come, how each layout places and records them, and which steps are
 * refused. A test builds a Session with OneCell or with FillSession and ProjectGrid, picks a
 * layout through a Controls helper, draws into Figures and then reads back the picture's lines and
 * often the XY file. The first four lines of a map are its frame, so contour lines start at index
 * 4. DrawMap advances LineCount in the Session, so a comparison run needs a copy taken before
 * drawing. DrawContoursAllLevels serves as the plain reference for the loop that visits fewer
 * levels per cell.
 */
#include "contour/contour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/view_transform.h"
#include "overview/figures.h"
#include "support/contour_support.h"
#include "support/test_files.h"
#include "view3d/projection.h"

namespace qbem {
namespace {

using contour_support::DrawContoursAllLevels;
using contour_support::DrawMap;
using testing::FillSession;
using testing::GridSetup;

// --- fixtures ----------------------------------------------------------------------------------

// A grid of one cell with the corner values z1..z4 (corner order), step 1, projected by
// ProjectGrid in the exact top view, then with the centre moved to the origin, so that picture
// points are grid points with y negated. Only level 0 is drawn unless a test sets other counts.
Session OneCell(double z1, double z2, double z3, double z4) {
  Session s;
  s.DataX = s.DataY = 2;
  s.StepX = 1;
  s.StepY = 1;
  s.PointsX = 2;
  s.PointsY = 2;
  s.GridX.Allocate(2);
  s.GridY.Allocate(2);
  s.ZData.Allocate(2, 2);
  s.GridX(1) = s.GridY(1) = 0;
  s.GridX(2) = s.GridY(2) = 1;
  s.EndX = s.EndY = 1;
  s.RemainderX = 0;
  // The corners go round the cell: (0,0), (1,0), (1,1), (0,1). Edge 1 therefore lies at y = 0,
  // edge 2 at x = 1, edge 3 at y = 1 and edge 4 at x = 0, and the expected coordinates in the
  // tests depend on this.
  s.ZData(1, 1) = z1;
  s.ZData(2, 1) = z2;
  s.ZData(2, 2) = z3;
  s.ZData(1, 2) = z4;
  // The range found here also scales the small offset for corners that lie on a level, so a test
  // that overwrites ZMax or ZMin afterwards changes that offset too.
  s.ZMax = std::fmax(std::fmax(z1, z2), std::fmax(z3, z4));
  s.ZMin = std::fmin(std::fmin(z1, z2), std::fmin(z3, z4));
  // Both limits are level numbers counted in steps. With 0 and 0 the upward pass stops after level
  // 0 and the downward pass, which begins at -1 step, has nothing to do.
  s.LevelTop = 0;
  s.LevelBottom = 0;
  s.ContourStep = 1;
  s.PlotMin = -4;
  s.FigureNumber = 1;
  s.Azimuthal = 180;
  s.Elevation = 90;
  ProjectGrid(s);
  s.CenterX = s.CenterY = 0;
  return s;
}

// Option1 has to be cleared here and in SixFigures: TwoFigures leaves it at its default, and
// clearing it there is how a later case gets no figure mode at all.
Controls OneFigure() {
  Controls c;
  c.Option9 = true;
  c.Option1 = false;
  c.Check10 = 1;
  return c;
}
// The flag changes what is written, not where the map goes: with contour_only the frame is drawn
// but gets no records, while each segment is still written twice.
Controls TwoFigures(bool contour_only = false) {
  Controls c;
  c.Check10 = 1;
  c.Option7 = !contour_only;
  c.Option8 = contour_only;
  return c;
}
// A test with this layout must also set FigureNumber to 4, 5 or 6, because figure 1 draws nothing.
// No records are written here although Check10 is set.
Controls SixFigures() {
  Controls c;
  c.Option1 = false;
  c.Option2 = true;
  c.Check10 = 1;
  return c;
}

// An XY data file in a scratch directory, read back after closing.
class ScratchXY {
 public:
  ScratchXY() : file_(std::make_unique<XYDataFile>(folder_ / "map.xy")) {}
  XYDataFile* get() { return file_.get(); }
  // Closing comes first so that everything written is in the file before it is read. Nothing may
  // be drawn through get() after this call.
  std::string CloseAndRead() {
    file_->Close();
    return testing::ReadAll(folder_ / "map.xy");
  }

 private:
  // The folder must stay declared before the file: members are built in this order, and file_
  // needs the path, and they are destroyed in reverse, so the file goes before its folder.
  testing::ScratchFolder folder_;
  std::unique_ptr<XYDataFile> file_;
};

// One record is two point lines and a blank line, three line ends in all, which is why LineCount
// is expected to grow by 3 for each record.
std::string Record(double x1, double y1, double x2, double y2) {
  return PointLineText(x1, y1) + "\r\n" + PointLineText(x2, y2) + "\r\n\r\n";
}

// A drawn segment with y turned upward again, in the order of the display list.
struct Up {
  double x1, y1, x2, y2;
};

// Skips the frame by position, not by colour, so it relies on the frame being drawn first. A
// picture with no more than skip_frame lines gives an empty list.
std::vector<Up> Upward(const Picture& picture, std::size_t skip_frame = 4) {
  std::vector<Up> out;
  const auto& segments = picture.lines();
  for (std::size_t k = skip_frame; k < segments.size(); ++k) {
    const Segment& s = segments[k];
    out.push_back({s.x1, -s.y1, s.x2, -s.y2});
  }
  return out;
}

void ExpectSegments(const std::vector<Up>& got, const std::vector<Up>& want) {
  // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves this helper
  // but not the calling test.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE("segment " + std::to_string(k + 1));
    // Comparing as float absorbs rounding in the last digits of a double, and turns a coordinate
    // near 1e-170 into 0. The order of the segments and the direction of each one must still
    // match.
    EXPECT_FLOAT_EQ(static_cast<float>(got[k].x1), static_cast<float>(want[k].x1));
    EXPECT_FLOAT_EQ(static_cast<float>(got[k].y1), static_cast<float>(want[k].y1));
    EXPECT_FLOAT_EQ(static_cast<float>(got[k].x2), static_cast<float>(want[k].x2));
    EXPECT_FLOAT_EQ(static_cast<float>(got[k].y2), static_cast<float>(want[k].y2));
  }
}

// --- one cell ----------------------------------------------------------------------------------

TEST(ContourTest, CellCasesAtOneLevel) {
  // A corner on the level is taken as eps below it. For {0, 1, 1, 1} edge 1 then runs from -eps to
  // 1 and is crossed at x = eps / (1 + eps), while edge 4 runs from corner 4 down to corner 1,
  // giving y = 1 - 1 / (1 + eps).
  const double eps = 1e-6;  // (ZMax - ZMin) * 1e-6 with a data range of 1
  struct Case {
    const char* name;
    double z[4];
    std::vector<Up> want;
  };
  // A saddle crosses all four edges and the distances decide the pairing. For {1, -3, 1, -1} edge
  // 1 is crossed at x = 1 / 4 and edge 4 at y = 0.5, so these two are about 0.56 apart, against
  // 0.71 between crossings 3 and 4. For {1, -1, 1, -1} all crossings are at mid-edge, every such
  // distance is 0.71, and the tie gives 3-4 first.
  const Case cases[] = {
      {"one corner above: edges 2 and 3", {-1, -1, 1, -1}, {{1, 0.5, 0.5, 1}}},
      {"one corner below: edges 1 and 4", {-1, 1, 1, 1}, {{0.5, 0, 0, 0.5}}},
      {"all above", {1, 2, 3, 4}, {}},
      {"all below", {-1, -2, -3, -4}, {}},
      {"saddle tie draws 3-4, then 1-2", {1, -1, 1, -1}, {{0.5, 1, 0, 0.5}, {0.5, 0, 1, 0.5}}},
      {"saddle with crossing 4 nearer draws 1-4, then 2-3",
       {1, -3, 1, -1},
       {{0.25, 0, 0, 0.5}, {1, 0.75, 0.5, 1}}},
      {"corner on the level counts below and is cut off",
       {0, 1, 1, 1},
       {{eps / (1 + eps), 0, 0, 1 - 1 / (1 + eps)}}},
      {"corner on the level among lower corners draws nothing", {0, -1, -1, -1}, {}},
      {"two corners on the level count below", {0, 0, 1, 1}, {{1, eps / (1 + eps), 0, 1 - 1 / (1 + eps)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = OneCell(c.z[0], c.z[1], c.z[2], c.z[3]);
    Figures figures;
    DrawMap(s, TwoFigures(), figures, nullptr);
    // The two-figure layout puts the contour map in picture 2 of its window and draws it without
    // scaling.
    ExpectSegments(Upward(figures.DoubleFigs.PeekPicture(2)), c.want);
  }
}

TEST(ContourTest, CornerOnTheLevelKeepsTheDbEpsilonInNormalisedDbMode) {
  // Normalised dB with a 40 dB cutoff and interval 10: ZMax 0 and ZMin -40 are in dB, the data in
  // fractions of the cutoff range, the step 10/40. The corner on the level -0.5 is cut off at
  // 4e-5 (from the dB range), not at 1e-6 of the data range.
  Session s = OneCell(-0.5, 0, 0, 0);
  s.ZMax = 0;
  s.ZMin = -40;
  s.LevelTop = 0;
  s.LevelBottom = -4;
  s.ContourStep = 0.25;
  Figures figures;
  DrawMap(s, TwoFigures(), figures, nullptr);
  // Level 0 draws nothing because corners 2 to 4 lie on it and count as below. Level -0.25 lies
  // midway between -0.5 and 0 and crosses at 0.5. Level -0.5 meets corner 1, which is moved down
  // by eps against neighbours 0.5 above, so it crosses at eps / (0.5 + eps).
  const double eps = 40e-6;
  ExpectSegments(Upward(figures.DoubleFigs.PeekPicture(2)),
                 {{0.5, 0, 0, 0.5}, {eps / (0.5 + eps), 0, 0, 1 - 0.5 / (0.5 + eps)}});
}

TEST(ContourTest, TinyCornerDeltasFindTwoCrossingsNotThree) {
  // The product 1e-170 * 1e-170 underflows to 0: read as a crossing it would add edge 1 (at
  // x = -inf) as a third crossing and draw from a stale fourth.
  Session s = OneCell(1e-170, 1e-170, -1, 1);
  Figures figures;
  ScratchXY xy;
  DrawMap(s, TwoFigures(), figures, xy.get());
  const auto got = Upward(figures.DoubleFigs.PeekPicture(2));
  // The signs are +, +, -, +, so edges 2 and 3 are crossed. On edge 2 the crossing is about 1e-170
  // from corner 2, which compares as y = 0.
  ExpectSegments(got, {{1, 0, 0.5, 1}});
  // Four frame records make 12 lines, and one segment written twice makes 6; a third crossing or
  // an extra segment would show up in this sum.
  EXPECT_EQ(s.LineCount, 12 + 6);
  EXPECT_EQ(xy.CloseAndRead().find("inf"), std::string::npos);
}

TEST(ContourTest, LowestCornerOnANegativeLevelSurvivesTheRoundedIndexSpan) {
  // -(3 * 0.7) / -0.7 rounds to just under 3: the cell's level span must still reach index 3,
  // where the lowest corner lies on the level and cuts off a tiny corner.
  Session s = OneCell(-(3 * 0.7), 0, 0, 0);
  // ZMin is put one step below the corner value so that level -2.1 is not the level at ZMin, which
  // is left out. LevelBottom -4 then lets the downward pass run from -1 to -3.
  s.ZMin = -2.8;
  s.LevelBottom = -4;
  s.ContourStep = 0.7;
  // Makes sure that the rounding this test depends on really happens; if the quotient came out as
  // 3, the test would prove nothing about the span.
  ASSERT_LT(std::floor(s.ZData(1, 1) / -0.7), 3);
  // The copy is taken before drawing so that both runs start from the same state.
  Session plain = s;
  Figures figures, plain_figures;
  DrawMap(s, TwoFigures(), figures, nullptr);
  DrawContoursAllLevels(plain, TwoFigures(), plain_figures, nullptr);
  const auto& got = figures.DoubleFigs.PeekPicture(2).lines();
  const auto& want = plain_figures.DoubleFigs.PeekPicture(2).lines();
  // The three lines are the levels -0.7, -1.4 and -2.1, in that order, so index 6 is the one
  // through corner 1. Level 0 gives no line because the other three corners lie on it and count as
  // below.
  ASSERT_EQ(got.size(), 4u + 3u);
  ASSERT_EQ(want.size(), got.size());
  EXPECT_EQ(got[6].x1, want[6].x1);
  EXPECT_EQ(got[6].y2, want[6].y2);
  EXPECT_LT(got[6].x1, 1e-5);  // the level through corner 1
}

// --- levels and colours --------------------------------------------------------------------------

TEST(ContourTest, LevelsRunUpFromZeroThenDownFromMinusStep) {
  // The cell's corners are ZMin, ZMax, ZMax, ZMin: every level L between them draws the vertical
  // line at x = (L - ZMin) / (ZMax - ZMin), so the order of the lines tells the order of levels.
  const double s_ = 0.5;
  struct Case {
    const char* name;
    double zmax, zmin, level_top, level_bottom;
    std::vector<double> levels;
  };
  // The two ends of the range behave differently. The downward pass stops before a level equal to
  // ZMin, so ZMin = -3 s ends at -2 s. A level equal to ZMax may be visited, but its corners count
  // as below and no edge is crossed.
  const Case cases[] = {
      {"ZMax 3.5 s, ZMin -2.5 s", 3.5 * s_, -2.5 * s_, 3, -3, {0, s_, 2 * s_, 3 * s_, -s_, -2 * s_}},
      {"ZMin exactly -3 s draws no line at ZMin",
       1.75,
       -3 * s_,
       3,
       -3,
       {0, s_, 2 * s_, 3 * s_, -s_, -2 * s_}},
      {"ZMin at -s: no second pass", 1.75, -s_, 3, -1, {0, s_, 2 * s_, 3 * s_}},
      {"ZMax exactly 2 s: the level at ZMax draws nothing", 2 * s_, -0.25, 2, -1, {0, s_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The values rise along x and are constant along y, so each level cuts edges 1 and 3 at the
    // same x.
    Session s = OneCell(c.zmin, c.zmax, c.zmax, c.zmin);
    s.LevelTop = c.level_top;
    s.LevelBottom = c.level_bottom;
    s.ContourStep = s_;
    Figures figures;
    DrawMap(s, TwoFigures(), figures, nullptr);
    const auto got = Upward(figures.DoubleFigs.PeekPicture(2));
    ASSERT_EQ(got.size(), c.levels.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      // Turns the x of the line back into its level: with ZMin -1.25 and ZMax 1.75, x = 0.41667
      // gives -1.25 + 0.41667 * 3 = 0.
      EXPECT_NEAR(c.zmin + got[k].x1 * (c.zmax - c.zmin), c.levels[k], 1e-6) << "line " << k + 1;
    }
  }
}

TEST(ContourTest, ColoursFollowTheLevelSignAndTheLayout) {
  struct Case {
    const char* name;
    Controls controls;
    int figure;
    Rgb below;
  };
  const Case cases[] = {
      {"one figure", OneFigure(), 1, kLevelBelowColour},
      {"two figures", TwoFigures(), 1, kLevelBelowColour},
      {"six figures: below zero in blue", SixFigures(), 4, kLevelBelowSixColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = OneCell(-1, 1, 1, -1);
    // With a step of 0.5 these limits give the levels 0, 0.5 and -0.5, one for each colour. Level
    // -1 equals ZMin and is not drawn, which leaves three lines after the frame.
    s.LevelTop = 1;
    s.LevelBottom = -2;
    s.ContourStep = 0.5;
    s.FigureNumber = static_cast<int16_t>(c.figure);
    Figures figures;
    DrawMap(s, c.controls, figures, nullptr);
    const Picture& picture = figures.ContourPicture(SelectedFigureMode(c.controls), c.figure);
    ASSERT_EQ(picture.lines().size(), 4u + 3u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(picture.lines()[k].colour, kFrameColour);
    EXPECT_EQ(picture.lines()[4].colour, kLevelZeroColour);
    EXPECT_EQ(picture.lines()[5].colour, kLevelAboveColour);
    EXPECT_EQ(picture.lines()[6].colour, c.below);
  }
}

// --- layouts, frame and records ------------------------------------------------------------------

TEST(ContourTest, OneFigureHalvesTheMapAndLiftsItByHalfPlotMin) {
  // Centre (0.5, 0.5), PlotMin -29: a point (x, y) is drawn at ((x - 0.5) / 2, -((y - 0.5) / 2 +
  // 14.5)) and written with y upward.
  Session s = OneCell(-1, -1, 1, -1);
  s.CenterX = s.CenterY = 0.5;
  s.PlotMin = -29;
  s.LineCount = 0;
  Figures figures;
  ScratchXY xy;
  DrawMap(s, OneFigure(), figures, xy.get());
  const Picture& picture = figures.SingleFig.PeekPicture(1);
  ASSERT_EQ(picture.lines().size(), 5u);
  // The crossings are (1, 0.5) and (0.5, 1). The first gives x = 0.5 / 2 = 0.25 and y = -(0 +
  // 14.5); the second gives x = 0 and y = -(0.25 + 14.5) = -14.75.
  const Segment& line = picture.lines()[4];
  EXPECT_FLOAT_EQ(line.x1, 0.25);
  EXPECT_FLOAT_EQ(line.y1, -14.5);
  EXPECT_FLOAT_EQ(line.x2, 0);
  EXPECT_FLOAT_EQ(line.y2, -14.75);
  // The frame is written as left side, right side, bottom, top, then the segment. Grid corner (0,
  // 0) becomes -0.5 / 2 = -0.25 and -0.25 + 14.5 = 14.25. The text is compared exactly, so number
  // format and line ends count as well.
  EXPECT_EQ(xy.CloseAndRead(), Record(-0.25, 14.25, -0.25, 14.75) + Record(0.25, 14.25, 0.25, 14.75) +
                                   Record(-0.25, 14.25, 0.25, 14.25) + Record(-0.25, 14.75, 0.25, 14.75) +
                                   Record(0.25, 14.5, 0, 14.75));
  EXPECT_EQ(s.LineCount, 15);
}

TEST(ContourTest, TwoFiguresTurnTheMapWithTheViewAndWriteEverySegmentTwice) {
  Session s = OneCell(-1, -1, 1, -1);  // crossings (1, 0.5) and (0.5, 1)
  s.ViewM11 = 0.5;
  s.ViewM12 = -0.75;
  s.ViewM21 = 0.25;
  s.ViewM22 = 1.5;
  s.CenterX = 0.5;
  s.CenterY = 0.25;
  s.LineCount = 0;
  Figures figures;
  ScratchXY xy;
  DrawMap(s, TwoFigures(), figures, xy.get());
  // The centre is taken off before the turn. The crossing (1, 0.5) becomes (0.5, 0.25), then x =
  // 0.5 * 0.5 - 0.75 * 0.25 = 0.0625 and y = 0.25 * 0.5 + 1.5 * 0.25 = 0.5.
  ExpectSegments(Upward(figures.DoubleFigs.PeekPicture(2)), {{0.0625, 0.5, -0.5625, 1.125}});
  // Frame A (0,0), B (0,1), C (1,0), D (1,1) turned the same way.
  const std::string frame = Record(-0.0625, -0.5, -0.8125, 1) + Record(0.4375, -0.25, -0.3125, 1.25) +
                            Record(-0.0625, -0.5, 0.4375, -0.25) + Record(-0.8125, 1, -0.3125, 1.25);
  const std::string segment = Record(0.0625, 0.5, -0.5625, 1.125);
  // The frame is written once and the segment twice in a row, although the picture holds it once.
  EXPECT_EQ(xy.CloseAndRead(), frame + segment + segment);
  EXPECT_EQ(s.LineCount, 12 + 6);
}

TEST(ContourTest, FramePictureAndRecordsPerLayout) {
  struct Case {
    const char* name;
    Controls controls;
    int figure;
    bool open_file;
    FigureMode window;  // where the map lands
    int picture;        // 0: nothing drawn anywhere
    int frame_records, records_per_segment;
  };
  Controls unchecked = OneFigure();
  unchecked.Check10 = 0;
  Controls six_2d = SixFigures();
  six_2d.Option7 = false;
  six_2d.Option8 = true;
  // TwoFigures without Option1 selects no layout; Option8 is set as well to show that it cannot
  // bring up a map by itself.
  Controls none = TwoFigures();
  none.Option1 = false;
  none.Option8 = true;
  // Each row gives the one picture that may receive lines, then the records expected for the four
  // frame sides together and for the single segment of the cell.
  const Case cases[] = {
      {"1 Figure", OneFigure(), 1, true, FigureMode::kOne, 1, 4, 1},
      {"2 Figures, 3D View", TwoFigures(), 1, true, FigureMode::kTwo, 2, 4, 2},
      {"2 Figures, 2D Contour: frame drawn, not written", TwoFigures(true), 1, true, FigureMode::kTwo, 2, 0,
       2},
      {"6 Figures, figure 4", SixFigures(), 4, true, FigureMode::kSix, 4, 0, 0},
      {"6 Figures, figure 6", SixFigures(), 6, true, FigureMode::kSix, 6, 0, 0},
      {"6 Figures with 2D Contour frames the six-figure picture", six_2d, 5, true, FigureMode::kSix, 5, 0, 0},
      {"6 Figures, figure 1: nothing", SixFigures(), 1, true, FigureMode::kSix, 0, 0, 0},
      {"no figure mode, 2D Contour: nothing", none, 1, true, FigureMode::kTwo, 0, 0, 0},
      {"Write unchecked: drawn, not written", unchecked, 1, true, FigureMode::kOne, 1, 0, 0},
      {"no file open: drawn, not written", OneFigure(), 1, false, FigureMode::kOne, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = OneCell(-1, -1, 1, -1);
    s.FigureNumber = static_cast<int16_t>(c.figure);
    s.LineCount = 7;
    Figures figures;
    ScratchXY xy;
    DrawMap(s, c.controls, figures, c.open_file ? xy.get() : nullptr);
    FigureWindow* windows[] = {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs};
    for (FigureWindow* w : windows) {
      const bool target = c.picture != 0 && w->mode() == c.window;
      // A window must become loaded when the map lands in it and must stay unloaded otherwise, so
      // a draw call may not touch the other two windows.
      EXPECT_EQ(w->loaded(), target) << w->mode();
      for (int n = 1; n <= w->picture_count(); ++n) {
        const auto& segments = w->PeekPicture(n).lines();
        if (target && n == c.picture) {
          ASSERT_EQ(segments.size(), 5u);
          for (int k = 0; k < 4; ++k) EXPECT_EQ(segments[k].colour, kFrameColour);
          EXPECT_FLOAT_EQ(segments[0].x1, segments[0].x2);  // A to B, the side at x = 0, comes first
        } else {
          EXPECT_TRUE(segments.empty()) << w->mode() << " picture " << n;
        }
      }
    }
    const int records = c.frame_records + c.records_per_segment;
    // LineCount starts at 7 to show that drawing adds to it and does not reset it. For two figures
    // in 3D view that is 7 + 3 * (4 + 2) = 25.
    EXPECT_EQ(s.LineCount, 7 + 3 * records);
    const std::string text = xy.CloseAndRead();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 * records);
  }
}

TEST(ContourTest, FrameEndsAtTheLastSampledColumnAndRow) {
  struct Case {
    const char* name;
    int data;
    double step;
    double end_x, end_y;
  };
  // The last index from 0 is data - 1, and the frame stops at the last whole step within it. For
  // 101 points and step 3 that is 33 * 3 = 99. For 100 points and step 2.5 the columns go by 2 and
  // reach 98, the rows reach 39 * 2.5 = 97.5.
  const Case cases[] = {
      {"101 points, step 2", 101, 2, 100, 100},
      {"101 points, step 3 leaves column 101 out", 101, 3, 99, 99},
      {"100 points, step 2.5: columns by 2, rows by 2.5", 100, 2.5, 98, 97.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    FillSession(s, {.data = c.data, .step = c.step, .interval = 0.5, .azimuth = 180, .elevation = 90},
                [](double x, double y) { return x - y; });
    ProjectGrid(s);
    // With the centre at the origin and the top view, frame coordinates equal grid coordinates, so
    // the ends below can be compared exactly.
    s.CenterX = s.CenterY = 0;
    Figures figures;
    DrawMap(s, TwoFigures(), figures, nullptr);
    const auto& frame = figures.DoubleFigs.PeekPicture(2).lines();
    ASSERT_GE(frame.size(), 4u);
    EXPECT_EQ(frame[1].x1, c.end_x);  // C to D
    EXPECT_EQ(frame[1].y2, -c.end_y);
    EXPECT_EQ(frame[3].x2, c.end_x);  // B to D
    EXPECT_EQ(frame[3].y1, -c.end_y);
  }
}

TEST(ContourTest, GridsWithoutCellsDrawTheFrameOnly) {
  Session s = OneCell(-1, -1, 1, -1);
  // One row of points has no cell between rows, so the cell loop must do nothing, while the frame
  // still has its four sides, now flat, and its 12 written lines.
  s.PointsY = 1;
  s.EndY = 0;
  s.LineCount = 0;
  Figures figures;
  ScratchXY xy;
  DrawMap(s, OneFigure(), figures, xy.get());
  EXPECT_EQ(figures.SingleFig.PeekPicture(1).lines().size(), 4u);
  EXPECT_EQ(s.LineCount, 12);
}

TEST(ContourTest, ConstantFieldDrawsTheFrameOnly) {
  // The value 0 puts each corner exactly on level 0, and 0.3 keeps the field away from it. In both
  // cases the data range is 0, so a division by it would spoil the coordinates checked below.
  for (double value : {0.0, 0.3}) {
    SCOPED_TRACE(value);
    Session s;
    FillSession(s, {.data = 3, .interval = 0.1}, [&](double, double) { return value; });
    ProjectGrid(s);
    ASSERT_EQ(s.ZMax, s.ZMin);
    s.LineCount = 0;
    Figures figures;
    ScratchXY xy;
    DrawMap(s, OneFigure(), figures, xy.get());
    const auto& segments = figures.SingleFig.PeekPicture(1).lines();
    ASSERT_EQ(segments.size(), 4u);
    for (const Segment& seg : segments) {
      EXPECT_TRUE(std::isfinite(seg.x1) && std::isfinite(seg.y1) && std::isfinite(seg.x2) &&
                  std::isfinite(seg.y2));
    }
    EXPECT_EQ(s.LineCount, 12);
    EXPECT_EQ(xy.CloseAndRead().find("NaN"), std::string::npos);
  }
}

// --- the contour step --------------------------------------------------------------------------

TEST(ContourTest, LevelCountOfTheFullerPass) {
  struct Case {
    const char* name;
    double zmax, zmin, level_top, level_bottom, step, count;
  };
  // The count is the larger of the two passes, not their sum. With ZMax 0.3, ZMin -1 and step 0.1
  // the upward pass has 4 levels (0 to 0.3) and the downward pass 9 (-0.1 to -0.9), so 9. Where
  // the step is doubled but LevelTop stays at 10, ZMax ends the pass: 0 to 1 by 0.2 gives 6.
  const Case cases[] = {
      {"normalised amplitude, interval 0.1", 1, 0, 10, 0, 0.1, 11},
      {"six figures, twice the step reaches twice as far", 1, 0, 10, 0, 0.2, 6},
      {"six figures, four times the step", 1, 0, 10, 0, 0.4, 3},
      {"real part, interval 0.5", 1, -1, 2, -2, 0.5, 3},
      {"more levels below than above", 0.3, -1, 3, -10, 0.1, 9},
      {"normalised dB, 40 dB cutoff, interval 10", 0, -40, 0, -4, 0.25, 3},
      {"levels are counted from 0", 100001, 100000, 200002, 200000, 0.5, 200003},
      {"constant field", 0.3, 0.3, 3, 3, 0.1, 0},
      {"interval 1e-7", 1, 0, 1e7, 0, 1e-7, 10000001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.ZMax = c.zmax;
    s.ZMin = c.zmin;
    s.LevelTop = c.level_top;
    s.LevelBottom = c.level_bottom;
    EXPECT_EQ(ContourLevelCount(s, c.step), c.count);
  }
  // A ZMax that is not a number must come through as such and not turn into an ordinary count.
  Session s;
  s.ZMax = std::nan("");
  EXPECT_TRUE(std::isnan(ContourLevelCount(s, 0.1)));
}

TEST(ContourTest, RefusesUnusableStepsBeforeDrawingAnything) {
  struct Case {
    const char* name;
    double step, level_top;
    std::vector<std::string> message_parts;
  };
  // For the last case 1 / 1e-7 is 1e7 levels above 0, plus level 0 itself, hence 10000001. Of each
  // message only the listed parts are compared, so other wording may change.
  const Case cases[] = {
      {"zero step", 0, 0, {"contour step 0", "Contour Interval (Lin/db)", "other than 0"}},
      {"step not a number", std::nan(""), 0, {"contour step NaN", "finite"}},
      {"infinite step", INFINITY, 0, {"contour step Infinity", "finite"}},
      {"too many levels", 1e-7, 1e7, {"contour step 1E-07", "10000001 contour levels", "100000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = OneCell(0, 1, 1, 0);
    s.ContourStep = c.step;
    s.LevelTop = c.level_top;
    s.LineCount = 0;
    Figures figures;
    ScratchXY xy;
    try {
      DrawMap(s, OneFigure(), figures, xy.get());
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      for (const auto& part : c.message_parts)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    // The step must be checked before any side effect: no window loaded, no line counted, and
    // nothing written to the file.
    EXPECT_FALSE(figures.SingleFig.loaded());
    EXPECT_EQ(s.LineCount, 0);
    EXPECT_EQ(xy.CloseAndRead(), "");
  }
  Session s = OneCell(0, 1, 1, 0);
  // ZMax 2 would allow 200000 steps of 1e-5, so LevelTop is what bounds the count here. 1e5 - 1
  // gives exactly 100000 levels counting level 0 and passes; one more is refused.
  s.ZMax = 2;
  s.LevelTop = 1e5 - 1;  // exactly the limit
  s.ContourStep = 1e-5;
  EXPECT_NO_THROW(CheckContourStep(s, s.ContourStep));
  s.LevelTop = 1e5;
  EXPECT_THROW(CheckContourStep(s, s.ContourStep), Error);
}

// --- the level span per cell against the plain loop ----------------------------------------------

TEST(ContourTest, VisitingOnlyTheCellsLevelsMatchesThePlainLoop) {
  using Field = std::function<double(double, double)>;
  struct Pattern {
    const char* name;
    GridSetup setup;
    Field f;
    bool normalised_db;
  };
  const auto bump = [](double x, double y) {  // |J1(k r)| cos(phi), a TE11-like amplitude
    const double r = std::hypot(x - 20, y - 20) / 20, phi = std::atan2(y - 20, x - 20);
    return std::fabs(std::cyl_bessel_j(1, 1.8412 * r) * std::cos(phi)) / 0.5819;
  };
  const auto saddles = [](double x, double y) { return std::cos(x / 3) * std::cos(y / 2.5); };
  // The values are multiples of 1/8 and the interval used with them is 0.125, both exact in
  // binary, so corners lie on levels exactly and not just nearly.
  const auto stepped = [](double x, double y) {  // every value a multiple of the step: corners on levels
    return std::round(8 * std::cos(x / 4) * std::sin(y / 5)) / 8;
  };
  // The cut joins the curve without a jump, since 20 * log10(0.01) / 40 is -1.
  const auto db = [](double x, double y) {  // normalised dB of a Gaussian-like beam, cut at -1
    const double a = std::exp(-((x - 15) * (x - 15) + (y - 12) * (y - 12)) / 60);
    return a < 0.01 ? -1 : 20 * std::log10(a) / 40;
  };
  const auto guide = [](double x, double y) {  // exactly 0 outside the guide: corners on level 0
    const double r = std::hypot(x - 20, y - 20) / 20;
    return r > 1 ? 0.0 : std::fabs(std::cyl_bessel_j(1, 1.8412 * r)) / 0.5819;
  };
  const Pattern patterns[] = {
      {"zero outside the guide", {.data = 41, .step = 1, .interval = 0.1}, guide, false},
      {"Bessel bump, 225/45", {.data = 41, .step = 1, .interval = 0.1}, bump, false},
      {"Bessel bump, fine interval",
       {.data = 41, .step = 1, .interval = 0.02, .azimuth = 30, .elevation = 60},
       bump,
       false},
      {"saddles, top view",
       {.data = 40, .step = 1, .interval = 0.1, .azimuth = 180, .elevation = 90},
       saddles,
       false},
      {"saddles, rows by 2.5", {.data = 60, .step = 2.5, .interval = 0.25}, saddles, false},
      {"stepped, corners on the levels", {.data = 37, .step = 1, .interval = 0.125}, stepped, false},
      {"normalised dB", {.data = 33, .step = 1, .interval = 10}, db, true},
  };
  struct Layout {
    const char* name;
    Controls controls;
    std::vector<std::pair<int, int>> figures_and_factors;
  };
  // Each pair is a figure number and the multiple of the base step it uses, so figures 4, 5 and 6
  // are drawn with one, two and four times the interval.
  const Layout layouts[] = {
      {"1 Figure", OneFigure(), {{1, 1}}},
      {"2 Figures, 3D View", TwoFigures(), {{1, 1}}},
      {"2 Figures, 2D Contour", TwoFigures(true), {{1, 1}}},
      {"6 Figures", SixFigures(), {{4, 1}, {5, 2}, {6, 4}}},
  };
  for (const Pattern& p : patterns) {
    Session base;
    FillSession(base, p.setup, p.f);
    ProjectGrid(base);
    // The values run from -1 to 0 while ZMax and ZMin are in dB, so the limits from FillSession do
    // not fit. An interval of 10 gives LevelBottom -4 and a step of 10 / 40 = 0.25.
    if (p.normalised_db) {
      base.ZMax = 0;
      base.ZMin = -40;
      base.LevelTop = 0;
      base.LevelBottom = std::floor(-40 / p.setup.interval);
      base.ContourStep = p.setup.interval / 40;
    }
    const double base_step = base.ContourStep;
    for (const Layout& l : layouts) {
      SCOPED_TRACE(std::string(p.name) + ", " + l.name);
      // Both runs start from equal copies and keep them through all figures of the layout, so
      // LineCount and the files add up over the figures and are compared once at the end.
      Session fast = base, plain = base;
      fast.LineCount = plain.LineCount = 0;
      Figures fast_figures, plain_figures;
      ScratchXY fast_xy, plain_xy;
      for (const auto& [figure, factor] : l.figures_and_factors) {
        fast.FigureNumber = plain.FigureNumber = static_cast<int16_t>(figure);
        // The factor is applied to the saved base step; multiplying the current step would
        // compound to 8 for figure 6.
        fast.ContourStep = plain.ContourStep = factor * base_step;
        std::vector<ContourPiece> pieces;  // the record for the view options changes nothing drawn
        DrawMap(fast, l.controls, fast_figures, fast_xy.get(), &pieces);
        DrawContoursAllLevels(plain, l.controls, plain_figures, plain_xy.get());
        const auto& got = fast_figures.ContourPicture(SelectedFigureMode(l.controls), figure).lines();
        const auto& want = plain_figures.ContourPicture(SelectedFigureMode(l.controls), figure).lines();
        ASSERT_EQ(got.size(), want.size());
        EXPECT_GT(got.size(), 4u + 50u);  // a real map, not just a frame
        // One piece is recorded per contour segment and none for the frame.
        EXPECT_EQ(pieces.size(), got.size() - 4);
        for (std::size_t k = 0; k < want.size(); ++k) {
          // Coordinates are compared exactly and in order: leaving out levels that miss a cell
          // must not change the arithmetic or the sequence of the rest.
          const bool same = got[k].x1 == want[k].x1 && got[k].y1 == want[k].y1 && got[k].x2 == want[k].x2 &&
                            got[k].y2 == want[k].y2 && got[k].colour == want[k].colour;
          ASSERT_TRUE(same) << "segment " << k;
        }
      }
      EXPECT_EQ(fast.LineCount, plain.LineCount);
      // Comparing inside EXPECT_TRUE keeps a failure from printing both whole files. In the
      // six-figure layout neither run writes any records.
      EXPECT_TRUE(fast_xy.CloseAndRead() == plain_xy.CloseAndRead());
    }
  }
}

// The record of the contour lines kept for the view options: every line's level in steps, and
// the cell edges its ends lie on, checked against the drawn segments in the two-figure layout.
TEST(ContourTest, TheRecordNamesEachLinesLevelAndTheEdgesOfItsEnds) {
  struct Case {
    const char* name;
    GridSetup setup;
    double (*f)(double, double);
  } cases[] = {
      {"saddles, top view",
       {.data = 24, .step = 1, .interval = 0.1, .azimuth = 180, .elevation = 90},
       [](double x, double y) { return std::cos(x / 3) * std::cos(y / 2.5); }},
      {"saddles shifted down, turned, rows by 1.5",
       {.data = 31, .step = 1.5, .interval = 0.25},
       [](double x, double y) { return std::cos(x / 3) * std::cos(y / 2.5) - 0.5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    FillSession(s, c.setup, c.f);
    ProjectGrid(s);
    Figures figures;
    std::vector<ContourPiece> pieces;
    DrawMap(s, TwoFigures(), figures, nullptr, &pieces);
    const auto& segments = figures.DoubleFigs.PeekPicture(2).lines();
    // Piece k belongs to segment k + 4. The two lists carry no other link, so their order has to
    // match.
    ASSERT_EQ(pieces.size(), segments.size() - 4);
    const ViewTransform view(s, s.HeightFactor);
    const int rows = s.PointsY - 1;
    bool saddle = false;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      SCOPED_TRACE("line " + std::to_string(k));
      const ContourPiece piece = pieces[k];
      const Segment& line = segments[k + 4];
      const double level = piece.level() * s.ContourStep;
      EXPECT_EQ(line.colour, level == 0  ? kLevelZeroColour
                             : level > 0 ? kLevelAboveColour
                                         : kLevelBelowColour);
      // Cells are numbered from 0, row index fastest. With 24 rows of points there are 23 cells
      // per column, so cell 25 is i = 25 / 23 + 1 = 2 and j = 25 % 23 + 1 = 3.
      const int i = static_cast<int>(piece.cell) / rows + 1, j = static_cast<int>(piece.cell) % rows + 1;
      ASSERT_LT(i, s.PointsX);
      // Corners 1 to 4 of the cell; edge e runs from corner e to corner e + 1.
      const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
      // Two consecutive pieces with the same cell and level are the two lines of a saddle. Finding
      // one shows that the test data reach that case.
      saddle =
          saddle || (k > 0 && pieces[k - 1].cell == piece.cell && pieces[k - 1].level() == piece.level());
      for (int end = 0; end < 2; ++end) {
        // Edges are numbered from 0 here, and the remainder closes the ring: edge 3 runs from the
        // fourth corner back to the first.
        const int a = piece.edge(end), b = (a + 1) % 4;
        // The corners go through the same transform as the map, with y negated because picture y
        // points downward. The two-figure layout adds no scaling, so they compare directly with
        // the segment ends.
        const double ax = view.PictureX(s.GridX(ci[a]), s.GridY(cj[a])),
                     ay = -view.FlatY(s.GridX(ci[a]), s.GridY(cj[a]));
        const double bx = view.PictureX(s.GridX(ci[b]), s.GridY(cj[b])),
                     by = -view.FlatY(s.GridX(ci[b]), s.GridY(cj[b]));
        const double px = end == 0 ? line.x1 : line.x2, py = end == 0 ? line.y1 : line.y2;
        // On the edge, where the field along it takes the level.
        const double t = std::hypot(px - ax, py - ay) / std::hypot(bx - ax, by - ay);
        // The cross product is 0 when the end lies on the straight line through both corners; the
        // limits on t then keep it between them.
        EXPECT_NEAR((px - ax) * (by - ay) - (py - ay) * (bx - ax), 0, 1e-4);
        ASSERT_GE(t, -1e-5);
        ASSERT_LE(t, 1 + 1e-5);
        const double za = s.ZData(ci[a], cj[a]), zb = s.ZData(ci[b], cj[b]);
        // The transform is linear in x and y, so the fraction t along the edge in the picture is
        // also the fraction along the grid edge, and interpolating the corner values with it must
        // give the level.
        EXPECT_NEAR(za + (zb - za) * t, level, 1e-4);
      }
    }
    EXPECT_TRUE(saddle);  // two lines of one level in one cell
  }
}

}  // namespace
}  // namespace qbem
