#include "view3d/wireframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "overview/figures.h"
#include "support/test_files.h"
#include "support/view3d_support.h"
#include "view3d/projection.h"
#include "view3d/visibility.h"

namespace qbem {
namespace {

using testing::FillSession;

Controls Layout(const std::string& figures, int write = 1, int hidden_line = 0) {
  Controls c;
  c.Option9 = figures == "1";
  c.Option1 = figures == "2";
  c.Option2 = figures == "6";
  c.Check10 = write;
  c.chkHiddenLine = hidden_line;
  return c;
}

// The text of the segment records for the given point pairs.
std::string Records(const std::vector<std::vector<double>>& segments) {
  std::string text;
  for (const auto& s : segments) {
    text += PointLineText(s[0], s[1]) + "\r\n" + PointLineText(s[2], s[3]) + "\r\n\r\n";
  }
  return text;
}

// The segments of the picture that segment records of an XY data file give: each point as
// single-precision floats, y negated.
std::vector<Segment> DrawnFromRecords(const std::string& text) {
  std::istringstream in(text);
  std::vector<Segment> segments;
  Segment s{0, 0, 0, 0, kWireframeColour};
  double x1, y1, x2, y2;
  while (in >> x1 >> y1 >> x2 >> y2) {
    s.x1 = static_cast<float>(x1), s.y1 = static_cast<float>(-y1);
    s.x2 = static_cast<float>(x2), s.y2 = static_cast<float>(-y2);
    segments.push_back(s);
  }
  return segments;
}

// A run of DrawWireframe or DrawClippedSegment with an XY data file open, read back afterwards.
class WireframeTest : public ::testing::Test {
 protected:
  XYDataFile& OpenFile() {
    xy_ = std::make_unique<XYDataFile>(dir_ / "s.xya");
    return *xy_;
  }
  std::string CloseFile() {
    xy_->Close();
    xy_.reset();
    return testing::ReadAll(dir_ / "s.xya");
  }

  Session s;
  Figures figures;
  testing::ScratchFolder dir_;
  std::unique_ptr<XYDataFile> xy_;
};

// Projected points set by hand on a 2 x 1 grid: (0, 0) at grid point 1, (2, 4) at grid point 2.
void TwoPointGrid(Session& s) {
  FillSession(s, {.data = 2, .step = 1, .plot_max = 35}, [](double, double) { return 0.0; });
  s.PointsY = 1;
  s.ProjectedX.Allocate(2, 2);
  s.ProjectedY.Allocate(2, 2);
  s.ProjectedX(2, 1) = 2;
  s.ProjectedY(2, 1) = 4;
}

TEST_F(WireframeTest, LayoutsMapAndWriteTheProjectedPoints) {
  struct Case {
    const char* name;
    std::string figures;
    int figure_number;
    int write;
    std::vector<Segment> drawn;
    std::string written;
  };
  const Rgb blue = kWireframeColour;
  const Case cases[] = {
      // PlotMin -35: half size, moved down by 17.5; y un-negated in the file.
      {"one figure", "1", 1, 1, {{0, 17.5f, 1, 15.5f, blue}}, Records({{0, -17.5, 1, -15.5}})},
      {"two figures", "2", 1, 1, {{0, 0, 2, -4, blue}}, Records({{0, 0, 2, 4}})},
      {"two figures, Write unchecked", "2", 1, 0, {{0, 0, 2, -4, blue}}, ""},
      {"six figures, figure 2", "6", 2, 1, {{0, 0, 2, -4, blue}}, ""},
      {"six figures, figure 4", "6", 4, 1, {}, ""},
      {"no figure mode", "", 1, 1, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    Figures figs;
    TwoPointGrid(session);
    session.FigureNumber = static_cast<int16_t>(c.figure_number);
    session.LineCount = 5;
    const Controls controls = Layout(c.figures, c.write);
    XYDataFile file(dir_ / "layout.xy");
    test::DrawWireframeAsRun(session, controls, figs, &file);
    file.Close();
    EXPECT_EQ(testing::ReadAll(dir_ / "layout.xy"), c.written);
    EXPECT_EQ(double(session.LineCount), 5 + (c.written.empty() ? 0 : 3));
    std::vector<Segment> drawn;
    for (const FigureWindow* w : {&figs.SingleFig, &figs.DoubleFigs, &figs.SixFigs}) {
      for (int p = 1; p <= w->picture_count(); ++p) {
        const auto& segments = w->PeekPicture(p).ExpandSegments();
        drawn.insert(drawn.end(), segments.begin(), segments.end());
        if (!segments.empty()) {
          const FigureWindow& expected_window = c.figures == "1"   ? figs.SingleFig
                                                : c.figures == "2" ? figs.DoubleFigs
                                                                   : figs.SixFigs;
          EXPECT_EQ(w, &expected_window);
          EXPECT_EQ(p, c.figures == "6" ? c.figure_number : 1);
        }
      }
    }
    ASSERT_EQ(drawn.size(), c.drawn.size());
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      EXPECT_EQ(drawn[k].x1, c.drawn[k].x1);
      EXPECT_EQ(drawn[k].y1, c.drawn[k].y1);
      EXPECT_EQ(drawn[k].x2, c.drawn[k].x2);
      EXPECT_EQ(drawn[k].y2, c.drawn[k].y2);
      EXPECT_EQ(drawn[k].colour, c.drawn[k].colour);
    }
  }
}

TEST_F(WireframeTest, PlainDrawingHasOneSegmentPerNeighbourPairInOrder) {
  struct Case {
    int data;
    double step;
  };
  const Case cases[] = {{4, 1}, {7, 2.5}, {5, 4.5}, {1, 1}, {6, 1}};  // 4x4, 4x3, 2x1, 1x1, 6x6
  for (const Case& c : cases) {
    Session session;
    Figures figs;
    FillSession(session, {.data = c.data, .step = c.step}, [](double x, double y) { return x - 2 * y; });
    const int px = static_cast<int>(session.PointsX), py = session.PointsY;
    SCOPED_TRACE(std::to_string(px) + " x " + std::to_string(py));
    ProjectGrid(session);
    XYDataFile file(dir_ / "count.xya");
    test::DrawWireframeAsRun(session, Layout("2"), figs, &file);
    file.Close();
    const auto& segments = figs.DoubleFigs.PeekPicture(1).ExpandSegments();
    const int expected = px * (py - 1) + py * (px - 1);
    ASSERT_EQ(static_cast<int>(segments.size()), expected);
    EXPECT_EQ(double(session.LineCount), 3 * expected);
    const std::string text = testing::ReadAll(dir_ / "count.xya");
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), 3 * expected);
    // Lines along j first, (1,1)-(1,2) ... then lines along i from (1,1)-(2,1).
    const auto& X = session.ProjectedX;
    const auto& Y = session.ProjectedY;
    int k = 0;
    for (int i = 1; i <= px; ++i) {
      for (int j = 1; j < py; ++j, ++k) {
        EXPECT_EQ(segments[k].x2, static_cast<float>(X(i, j + 1)));
        EXPECT_EQ(segments[k].y2, static_cast<float>(-Y(i, j + 1)));
      }
    }
    for (int j = 1; j <= py; ++j) {
      for (int i = 1; i < px; ++i, ++k) {
        EXPECT_EQ(segments[k].x1, static_cast<float>(X(i, j)));
        EXPECT_EQ(segments[k].x2, static_cast<float>(X(i + 1, j)));
        EXPECT_EQ(segments[k].y2, static_cast<float>(-Y(i + 1, j)));
      }
    }
    if (expected > 0) {
      EXPECT_EQ(text.substr(0, text.find("\r\n\r\n") + 4),
                Records({{X(1, 1), Y(1, 1), py > 1 ? X(1, 2) : X(2, 1), py > 1 ? Y(1, 2) : Y(2, 1)}}));
    }
  }
}

// A 3 x 3 top view (nothing hides anything), VisibilityTable set by hand: each end's visibility
// comes from the table, every midpoint tests visible. Grid point (i, j) lies at (i-1, j-1), the
// centre (1, 1) projects to (0, 0), so the picture shows (x-1, -(y-1)) and the file (x-1, y-1).
TEST_F(WireframeTest, ClippedSegmentsFollowTheTableAndTheBisection) {
  struct Case {
    const char* name;
    std::int8_t visible1, visible2;
    double bisection_steps;
    std::vector<std::vector<double>> written;  // file points, empty: nothing drawn
  };
  const Case cases[] = {
      {"both visible", 1, 1, 1, {{-1, -1, -1, 0}}},
      {"both hidden", -1, -1, 1, {}},
      {"first hidden: from the midpoint to the second end", -1, 1, 1, {{-1, -0.5, -1, 0}}},
      {"second hidden: from the midpoint to the first end", 1, -1, 1, {{-1, -0.5, -1, -1}}},
      {"two rounds go on toward the hidden end", 1, -1, 2, {{-1, -0.25, -1, -1}}},
      {"no rounds: zero length at the visible end", 1, -1, 0, {{-1, -1, -1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    Figures figs;
    FillSession(session, {.data = 3, .step = 1, .azimuth = 180, .elevation = 90},
                [](double x, double y) { return x + y; });
    ProjectGrid(session);
    ComputeVisibility(session);
    session.VisibilityTable(1, 1) = c.visible1;
    session.VisibilityTable(1, 2) = c.visible2;
    session.BisectionSteps = c.bisection_steps;
    XYDataFile file(dir_ / "clip.xya");
    const WireSegment segment{0, 0, ScaleHeight(session, 0), 0, 1, ScaleHeight(session, 1)};
    test::DrawClippedSegmentAsRun(session, Layout("2", 1, 1), figs, &file, segment, SegmentDirection::kWriteJ,
                                  1, 1);
    file.Close();
    EXPECT_EQ(testing::ReadAll(dir_ / "clip.xya"), Records(c.written));
    EXPECT_EQ(double(session.LineCount), 3.0 * static_cast<double>(c.written.size()));
    const auto& drawn = figs.DoubleFigs.PeekPicture(1).ExpandSegments();
    ASSERT_EQ(drawn.size(), c.written.size());
    if (!drawn.empty()) {
      EXPECT_EQ(drawn[0].y1, static_cast<float>(-c.written[0][1]));
      EXPECT_EQ(drawn[0].y2, static_cast<float>(-c.written[0][3]));
    }
  }
}

// The peak of 2 at (3, 3) hides (4, 4) and (5, 5) at 225/20; the segment from (4, 4) to (4, 5)
// has its first end hidden and a hidden midpoint: a piece of length zero at (4, 5).
TEST_F(WireframeTest, HiddenMidpointGivesZeroLengthRecordAtTheVisibleEnd) {
  FillSession(s, {.data = 5, .step = 1, .azimuth = 225, .elevation = 20, .height_factor = 1, .plot_max = 35},
              [](double x, double y) { return x == 2 && y == 2 ? 2.0 : 0.0; });
  ProjectGrid(s);
  ComputeVisibility(s);
  ASSERT_EQ(s.VisibilityTable(4, 4), -1);
  ASSERT_EQ(s.VisibilityTable(4, 5), 1);
  ASSERT_FALSE(TestVisibility(s, 3, 3.5, 0));
  test::DrawClippedSegmentAsRun(s, Layout("1", 1, 1), figures, &OpenFile(), {3, 3, 0, 3, 4, 0},
                                SegmentDirection::kWriteJ, 4, 4);
  const double sx = s.ProjectedX(4, 5) / 2, sy = -17.5 + s.ProjectedY(4, 5) / 2;
  EXPECT_EQ(CloseFile(), Records({{sx, sy, sx, sy}}));
  EXPECT_EQ(double(s.LineCount), 3);
  ASSERT_EQ(figures.SingleFig.PeekPicture(1).segment_count(), 1u);
}

// With hidden-line removal on the peak every segment keeps at least one visible end; both
// visible ends draw the whole segment, with the same points as the plain drawing.
TEST_F(WireframeTest, HiddenLineDrawingKeepsVisibleSegmentsWhole) {
  FillSession(s, {.data = 5, .step = 1, .azimuth = 225, .elevation = 20, .height_factor = 1},
              [](double x, double y) { return x == 2 && y == 2 ? 2.0 : 0.0; });
  ProjectGrid(s);
  test::DrawWireframeAsRun(s, Layout("2", 1, 0), figures, nullptr);
  const std::vector<Segment> plain = figures.DoubleFigs.PeekPicture(1).ExpandSegments();
  figures.DoubleFigs.LoadPicture(1).Cls();
  ComputeVisibility(s);
  test::DrawWireframeAsRun(s, Layout("2", 1, 1), figures, &OpenFile());
  const std::string text = CloseFile();
  const auto& clipped = figures.DoubleFigs.PeekPicture(1).ExpandSegments();
  ASSERT_EQ(clipped.size(), 40u);
  EXPECT_EQ(double(s.LineCount), 120);
  int whole = 0;
  for (std::size_t k = 0; k < clipped.size(); ++k) {
    const bool same = clipped[k].x1 == plain[k].x1 && clipped[k].y1 == plain[k].y1 &&
                      clipped[k].x2 == plain[k].x2 && clipped[k].y2 == plain[k].y2;
    whole += same ? 1 : 0;
  }
  EXPECT_EQ(whole, 40 - 6);  // the four segments at (4, 4) and the two at (5, 5) are clipped
}

// The clipped drawing runs in bands on several threads; a rippled surface turned so that many
// segments have one hidden end must give the display list and the XY data file of
// the one-thread drawing, segment for segment and byte for byte, in every layout that writes.
TEST_F(WireframeTest, ClippedDrawingOnSeveralThreadsMatchesTheSerialOne) {
  FillSession(s, {.data = 61, .step = 1, .azimuth = 200, .elevation = 25, .height_factor = 10},
              test::RippledPattern);
  s.BisectionSteps = 4;
  ProjectGrid(s);
  ComputeVisibility(s);
  for (const char* layout : {"1", "2"}) {
    SCOPED_TRACE(layout);
    std::vector<Segment> drawn[2];
    std::string written[2];
    for (int run = 0; run < 2; ++run) {
      Figures figs;
      s.LineCount = 0;
      test::DrawWireframeAsRun(s, Layout(layout, 1, 1), figs, &OpenFile(), run == 0 ? 1 : 5);
      written[run] = CloseFile();
      const Picture& picture =
          *layout == '1' ? figs.SingleFig.PeekPicture(1) : figs.DoubleFigs.PeekPicture(1);
      drawn[run] = picture.ExpandSegments();
    }
    ASSERT_GT(drawn[0].size(), 1000u);
    ASSERT_LT(drawn[0].size(), std::size_t{2 * 61 * 60});  // some segments are hidden whole
    EXPECT_TRUE(drawn[0] == drawn[1]);
    EXPECT_TRUE(written[0] == written[1]);
    Figures unwritten;  // a turned view writes nothing and draws a stretch of whole segments at once
    test::DrawWireframeAsRun(s, Layout(layout, 1, 1), unwritten, nullptr, 5);
    EXPECT_TRUE((*layout == '1' ? unwritten.SingleFig.PeekPicture(1) : unwritten.DoubleFigs.PeekPicture(1))
                    .ExpandSegments() == drawn[0]);
    // The segments drawn whole come from the picture's point grid, the clipped pieces are lines
    // of their own: both are the floats of the doubles written.
    EXPECT_TRUE(drawn[0] == DrawnFromRecords(written[0]));
  }
}

// A plain wireframe keeps each grid point once and draws every segment as part of a run along
// its grid line: one run per sampled column and one per sampled row, no line of its own.
TEST_F(WireframeTest, PlainDrawingKeepsEachGridPointOnce) {
  FillSession(s, {.data = 7, .step = 1, .azimuth = 200, .elevation = 25, .height_factor = 10},
              test::RippledPattern);
  ProjectGrid(s);
  for (const char* layout : {"1", "2"}) {
    SCOPED_TRACE(layout);
    Figures figs;
    test::DrawWireframeAsRun(s, Layout(layout, 1, 0), figs, &OpenFile());
    const std::string written = CloseFile();
    const Picture& picture = *layout == '1' ? figs.SingleFig.PeekPicture(1) : figs.DoubleFigs.PeekPicture(1);
    EXPECT_TRUE(picture.lines().empty());
    EXPECT_EQ(picture.runs().size(), 7u + 7u);
    EXPECT_EQ(picture.point_grid(0).size(), 7u * 7u);
    EXPECT_EQ(picture.segment_count(), 2u * 7u * 6u);
    EXPECT_TRUE(picture.ExpandSegments() == DrawnFromRecords(written));
    Figures unwritten;
    test::DrawWireframeAsRun(s, Layout(layout, 1, 0), unwritten, nullptr);
    const Picture& drawn =
        *layout == '1' ? unwritten.SingleFig.PeekPicture(1) : unwritten.DoubleFigs.PeekPicture(1);
    EXPECT_EQ(drawn.runs(), picture.runs());
  }
}

TEST_F(WireframeTest, BothEndsHiddenLeavesTheFileAndCountAlone) {
  FillSession(s, {.data = 5, .step = 1, .azimuth = 180, .elevation = 90}, [](double, double) { return 0.0; });
  ProjectGrid(s);
  ComputeVisibility(s);
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) s.VisibilityTable(i, j) = -1;
  }
  s.LineCount = 7;
  test::DrawWireframeAsRun(s, Layout("1", 1, 1), figures, &OpenFile());
  EXPECT_EQ(CloseFile(), "");
  EXPECT_EQ(double(s.LineCount), 7);
  EXPECT_TRUE(figures.SingleFig.PeekPicture(1).empty());
}

TEST_F(WireframeTest, MissingTablesAreReportedNotRead) {
  FillSession(s, {.data = 5, .step = 1}, [](double, double) { return 0.0; });
  EXPECT_THROW(test::DrawWireframeAsRun(s, Layout("2", 1, 0), figures, nullptr), Error);
  ProjectGrid(s);
  try {
    test::DrawWireframeAsRun(s, Layout("2", 1, 1), figures, nullptr);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("VisibilityTable"), std::string::npos) << e.what();
  }
  ComputeVisibility(s);
  EXPECT_THROW(test::DrawClippedSegmentAsRun(s, Layout("2"), figures, nullptr, {4, 0, 0, 5, 0, 0},
                                             SegmentDirection::kWriteI, 5, 1),
               Error);
  EXPECT_TRUE(figures.DoubleFigs.PeekPicture(1).empty());
}

TEST(SegmentDirectionTest, PrintsItsName) {
  std::ostringstream os;
  os << SegmentDirection::kWriteI << " " << SegmentDirection::kWriteJ;
  EXPECT_EQ(os.str(), "writei writej");
}

}  // namespace
}  // namespace qbem
