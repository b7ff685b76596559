#include "overview/overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "core/progress.h"
#include "mainwindow/main_window_model.h"
#include "overview/readout.h"
#include "support/field_file_writer.h"
#include "support/file_size_limit.h"
#include "support/test_files.h"

namespace qbem {
namespace {

namespace fs = std::filesystem;

using testing::CrLfLines;
using testing::ReadAll;

// The names in a folder.
std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Compares with tests/data/golden/<name>; QBEM_UPDATE_GOLDEN=1 rewrites the golden instead.
void ExpectGolden(const std::string& name, const std::string& actual) {
  const fs::path golden = fs::path(QBEM_TEST_DATA_DIR) / "golden" / name;
  if (const char* update = std::getenv("QBEM_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " is missing; run with QBEM_UPDATE_GOLDEN=1";
  EXPECT_TRUE(ReadAll(golden) == actual) << name << " differs from its golden file";
}

// A field file of n x n points: a bump off the centre with a ripple and a phase that turns along
// i, so the amplitude has a clear maximum, contours at every level and hidden parts at 225/45.
void WriteBumpField(const fs::path& path, int n) {
  const double c = (n - 1) * 0.4;
  testing::WriteFieldFile(path, n, [&](int i, int j) {
    const double dx = (i - 1 - c) / n, dy = (j - 1 - c) / n;
    const double a = std::exp(-8 * (dx * dx + dy * dy)) * (1 + 0.2 * std::cos(9 * dx));
    const double phase = 0.05 * i;
    return std::pair(a * std::cos(phase), a * std::sin(phase));
  });
}

// Changes the working directory for one scope and puts it back however the scope is left, so a
// failing test cannot leave the tests after it in its scratch folder.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectory() {
    std::error_code ignored;
    fs::current_path(saved_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path saved_;
};

// Watches a run: the pointer requests, and at every stage the figure, the height factor, the
// contour step and the files present in the output folder.
struct Recorder : OverviewHooks {
  struct Stage {
    int figure;
    double height, step;
    std::set<std::string> files;
  };
  const Session* session = nullptr;
  fs::path dir;
  std::vector<bool> pointer;
  std::vector<Stage> stages;
  std::function<void(std::size_t)> after_stage;
  int threads = 0;

  FieldView view;

  int WorkerThreads() const override { return threads; }
  FieldView FieldViewOfRun() const override { return view; }
  void SetBusyPointer(bool busy) override { pointer.push_back(busy); }
  void Progress(double) override {
    stages.push_back({session->FigureNumber, session->HeightFactor, session->ContourStep, FilesIn(dir)});
    if (after_stage) after_stage(stages.size());
  }
};

class OverviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = folder_.path();
    out_ = dir_ / "out";
    fs::create_directories(out_);
    rec_.session = &s_;
    rec_.dir = out_;
    UseGrid(21);
    c_.txtStepXY = "1";
    c_.txtAzimuthal = "225";
    c_.txtElevation = "45";
    c_.txtHeightFactor = "10";
    c_.txtContour = "0.1";
    c_.chkNormalization = 1;
    c_.txtOutputFileName = (out_ / "run").string();
    c_.txtLegendX = "x (mm)";
    c_.txtLegendY = "y (mm)";
    EnterBoxes();
  }
  // A field file of n points per side, named in the boxes.
  void UseGrid(int n) {
    const fs::path field = dir_ / ("bump" + std::to_string(n) + ".ex");
    if (!fs::exists(field)) WriteBumpField(field, n);
    c_.txtInputFileName = field.string();
    c_.txtDataXY = std::to_string(n);
    EnterBoxes();
  }
  // Enters c_ into the main window model as a user would: every text that differs through its
  // change handling, every check box through its click handling, every option button. The run
  // then reads the model's controls and the Session its handlers left.
  void EnterBoxes() {
    for (TextBox box : kAllTextBoxes) {
      if (model_.controls().text(box) != c_.text(box)) model_.SetText(box, c_.text(box));
    }
    for (CheckBox box : kAllCheckBoxes) {
      if (model_.controls().check(box) != c_.check(box)) model_.SetCheck(box, c_.check(box));
    }
    for (OptionButton button : kAllOptionButtons) {
      if (model_.controls().option(button) != c_.option(button)) model_.SetOption(button, c_.option(button));
    }
    ASSERT_EQ(model_.controls(), c_);
  }
  void Select(int figures) {
    c_.Option9 = figures == 1;
    c_.Option1 = figures == 2;
    c_.Option2 = figures == 6;
  }
  void Run(OverviewMode mode) {
    EnterBoxes();
    Overview(s_, model_.controls(), f_, mode, &rec_);
  }
  std::string Out(const char* suffix) const { return (out_ / "run").string() + suffix; }
  std::vector<std::string> OutLines(const char* suffix) const { return CrLfLines(ReadAll(Out(suffix))); }

  testing::ScratchFolder folder_;
  fs::path dir_, out_;
  Session s_;
  MainWindowModel model_{s_};
  Controls c_;  // what the test wants in the boxes; EnterBoxes puts it into model_
  Figures f_;
  Recorder rec_;
};

// Records (three lines each) after the header of an XY data file.
std::vector<std::vector<std::string>> Records(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> records;
  for (std::size_t k = 3; k + 2 < lines.size(); k += 3) {
    records.push_back({lines[k], lines[k + 1], lines[k + 2]});
  }
  return records;
}

TEST_F(OverviewTest, OneFigureWritesOneFileOfMapAndWireframeThenItsParameterFile) {
  UseGrid(101);
  Select(1);
  c_.Check10 = 1;
  Run(OverviewMode::kExporting);

  EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.xyb", "run.gpb"}));
  const auto lines = OutLines(".xyb");
  ASSERT_GE(lines.size(), 3u + 12u);
  EXPECT_EQ(lines[0], "xmin=-53,xmax=53,ymin=-53,ymax=53");
  EXPECT_EQ(s_.AxisRangeLine, lines[0]);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  // Every drawn line is one record: frame, contours and wireframe share the one picture.
  const auto& picture = f_.SingleFig.PeekPicture(1);
  EXPECT_EQ(static_cast<std::size_t>(s_.LineCount), 3 * picture.segment_count());
  EXPECT_EQ(lines.size(), 3 + static_cast<std::size_t>(s_.LineCount));
  EXPECT_TRUE(f_.SingleFig.visible());

  const auto gpb = OutLines(".gpb");
  ASSERT_EQ(gpb.size(), 475u);
  EXPECT_EQ(gpb[19], NumberToSignedText(s_.LineCount));
  EXPECT_EQ(gpb[79], Out(".xyb"));
  EXPECT_EQ(gpb[472], "@1" + Out(".xyb") + " xmin=-53,xmax=53,ymin=-53,ymax=53");
  EXPECT_EQ(s_.XYFilePath, Out(".xyb"));
  EXPECT_EQ(s_.PlotParamFilePath, Out(".gpb"));
  EXPECT_EQ(rec_.pointer, (std::vector<bool>{true, false}));
}

TEST_F(OverviewTest, TwoFigures2DContourWritesLegendsAndEveryRecordTwice) {
  Select(2);
  c_.Option7 = false;
  c_.Option8 = true;
  c_.Check10 = 1;
  Run(OverviewMode::kExporting);

  EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.xy", "run.gpc"}));
  const auto lines = OutLines(".xy");
  EXPECT_EQ(lines[1], "x (mm)");
  EXPECT_EQ(lines[2], "y (mm)");
  const auto records = Records(lines);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records.size() % 2, 0u);
  for (std::size_t k = 0; k < records.size(); k += 2) {
    ASSERT_EQ(records[k], records[k + 1]) << "record " << k;
    EXPECT_EQ(records[k][2], "");
  }
  // The frame is drawn but not written: every other line of the map twice.
  const auto& map = f_.DoubleFigs.PeekPicture(2);
  EXPECT_EQ(records.size(), 2 * (map.segment_count() - 4));
  EXPECT_TRUE(f_.DoubleFigs.PeekPicture(1).empty());
  EXPECT_EQ(OutLines(".gpc")[79], Out(".xy"));
}

TEST_F(OverviewTest, TwoFigures3DViewPutsTheMapAndWireframeFilesIntoPlaceTogether) {
  Select(2);
  c_.Check10 = 1;
  Run(OverviewMode::kExporting);

  // Stages: after reading, after the map, after the wireframe. No file of the run is in place
  // before the last one is complete, so a failing wireframe file leaves the old map files too.
  ASSERT_EQ(rec_.stages.size(), 3u);
  for (const auto& stage : rec_.stages) {
    for (const std::string& name : stage.files) EXPECT_FALSE(name.starts_with("run.")) << name;
  }
  EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.xyc", "run.gpc", "run.xya", "run.gpa"}));
  EXPECT_EQ(OutLines(".gpc")[79], Out(".xyc"));
  EXPECT_EQ(OutLines(".gpa")[79], Out(".xya"));
  // The map file holds the frame once and every contour twice; the wireframe file each line once.
  const auto map = Records(OutLines(".xyc"));
  EXPECT_EQ(map.size(), 4 + 2 * (f_.DoubleFigs.PeekPicture(2).segment_count() - 4));
  const auto wireframe = Records(OutLines(".xya"));
  EXPECT_EQ(wireframe.size(), f_.DoubleFigs.PeekPicture(1).segment_count());
  EXPECT_EQ(static_cast<std::size_t>(s_.LineCount), 3 * wireframe.size());
  EXPECT_EQ(s_.XYFilePath, Out(".xya"));
}

// A field of n x n points whose phase rises by `rise` degrees a column from `start` (folded into
// (-180, 180]) with amplitude 1, but for the last row, whose amplitude 0.001 lies below 1 % of it.
void WritePhaseRamp(const fs::path& path, int n, double start, double rise) {
  testing::WriteFieldFile(path, n, [&](int i, int j) {
    const double a = j == n ? 0.001 : 1, phase = (start + rise * (i - 1)) * M_PI / 180;
    return std::pair(a * std::cos(phase), a * std::sin(phase));
  });
}

// The phase angle of a ramp: every point's angle in degrees, the weak row masked, contour levels
// by the interval in degrees, and nothing drawn or written through a masked point by the map or
// the wireframe (plain or with Hidden Line); the boxes of normalisation and dB do not apply.
TEST_F(OverviewTest, ThePhaseAngleOfARampMasksItsWeakPointsInEveryStageAndFile) {
  const int n = 7;
  WritePhaseRamp(dir_ / "ramp.ex", n, -165, 50);  // columns at -165, -115, ..., 135 degrees
  c_.txtInputFileName = (dir_ / "ramp.ex").string();
  c_.txtDataXY = std::to_string(n);
  c_.txtContour = "30";
  c_.chkNormalization = 1;
  c_.chkDBTransformation = 1;  // with no lower cutoff: a refused run, were dB to apply
  c_.Check10 = 1;
  Select(2);
  rec_.view.phase_angle = true;
  for (int hidden : {0, 1}) {
    SCOPED_TRACE(hidden);
    c_.chkHiddenLine = hidden;
    Run(OverviewMode::kExporting);
    ASSERT_TRUE(s_.PhaseAngle);
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        if (j == n) {
          EXPECT_TRUE(std::isnan(s_.ZData(i, j))) << i << "," << j;
        } else {
          EXPECT_NEAR(s_.ZData(i, j), -165 + 50 * (i - 1), 1e-9) << i << "," << j;
        }
      }
    }
    EXPECT_NEAR(s_.ZMax, 135, 1e-9);
    EXPECT_NEAR(s_.ZMin, -165, 1e-9);
    EXPECT_EQ(s_.LevelTop, 4);
    EXPECT_EQ(s_.LevelBottom, -6);

    // The map: the ten levels -150, -120, ..., 120 each cross one column of cells, in the five
    // rows of cells clear of the masked row, at x = (level + 165) / 50, straight along y.
    const Picture& map = f_.DoubleFigs.PeekPicture(2);
    const std::vector<Segment> lines = map.ExpandSegments();
    ASSERT_EQ(lines.size(), 4u + 50u);
    const auto grid_of = [&](double u, double v) {  // the picture's place back to grid coordinates
      const std::optional<GridPlace> place = MapPlaceAt(s_, FigureMode::kTwo, 2, u, v);
      EXPECT_TRUE(place.has_value());
      return place ? std::pair{place->x, place->y} : std::pair{0.0, 0.0};
    };
    std::multiset<long> levels;
    for (std::size_t k = 4; k < lines.size(); ++k) {
      const auto [x1, y1] = grid_of(lines[k].x1, lines[k].y1);
      const auto [x2, y2] = grid_of(lines[k].x2, lines[k].y2);
      EXPECT_NEAR(x1, x2, 1e-4);
      EXPECT_LE(std::max(y1, y2), n - 2 + 1e-4);  // no line into the cells of the masked row
      levels.insert(std::lround(x1 * 50 - 165));
    }
    for (long level = -150; level <= 120; level += 30) EXPECT_EQ(levels.count(level), 5u) << level;
    ASSERT_NE(map.map(), nullptr);
    EXPECT_TRUE(map.map()->cyclic);
    EXPECT_EQ(map.map()->unit, "degrees");

    // The wireframe: no segment with a masked end, and with Hidden Line the masked points hidden.
    const std::size_t wire = f_.DoubleFigs.PeekPicture(1).segment_count();
    const std::size_t unmasked = n * (n - 2) + (n - 1) * (n - 1);
    if (hidden == 0) {
      EXPECT_EQ(wire, unmasked);
    } else {
      EXPECT_LE(wire, unmasked);
      for (int i = 1; i <= n; ++i) EXPECT_EQ(s_.VisibilityTable(i, n), -1) << i;
    }
    // The files hold what was drawn: the frame once and every contour twice, the wireframe once.
    EXPECT_EQ(Records(OutLines(".xyc")).size(), 4 + 2 * 50u);
    EXPECT_EQ(Records(OutLines(".xya")).size(), wire);
    for (const auto& record : Records(OutLines(".xya"))) {
      EXPECT_EQ(record[0].find("NaN"), std::string::npos) << record[0];  // as the file writes one
      EXPECT_EQ(record[1].find("NaN"), std::string::npos) << record[1];
    }
  }
}

// Across the cut at +-180 degrees a cell draws only the levels the phase passes there, also those
// beyond the field's extremes; read as plain numbers it would draw every level between its corners.
// A negative interval draws the frame only, as it does on any map, also across the cut.
TEST_F(OverviewTest, ThePhaseAngleMapCrossesTheCutWithTheLevelsThePhasePasses) {
  const int n = 5;
  WritePhaseRamp(dir_ / "turn.ex", n, 100, 40);  // 100, 140, -175, -135, -95 degrees
  c_.txtInputFileName = (dir_ / "turn.ex").string();
  c_.txtDataXY = std::to_string(n);
  Select(2);
  rec_.view.phase_angle = true;
  // Per row of cells at 30: 120 (100..140), 150 and 180 (140..185 across the cut), -150
  // (-175..-135), -120 (-135..-95): five lines in each of the three rows clear of the masked one.
  const struct Case {
    const char* interval;
    std::size_t lines;
  } cases[] = {{"30", 4u + 5u * 3u}, {"-30", 4u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    c_.txtContour = c.interval;
    Run(OverviewMode::kDisplay);
    EXPECT_EQ(f_.DoubleFigs.PeekPicture(2).ExpandSegments().size(), c.lines);
  }
}

TEST_F(OverviewTest, DisplayModeWritesNothingAndDrawsBothPictures) {
  Select(2);
  c_.Option7 = false;
  c_.Option8 = true;
  c_.Check10 = 1;
  s_.LineCount = 77;
  Run(OverviewMode::kDisplay);
  EXPECT_TRUE(FilesIn(out_).empty());
  EXPECT_FALSE(f_.DoubleFigs.PeekPicture(1).empty());
  EXPECT_FALSE(f_.DoubleFigs.PeekPicture(2).empty());
  EXPECT_EQ(static_cast<double>(s_.LineCount), 77);
}

// The run follows its plan: one progress stage for the reading and one per pass, the export
// files the plan names and no other, and a grayed Hidden Line or DB-Transformation box leaves its
// picture empty.
TEST_F(OverviewTest, RunsFollowTheirPlan) {
  struct Case {
    const char* name;
    int figures;
    bool contour_only;
    OverviewMode mode;
    int hidden, db;
    bool wireframe_drawn, map_drawn;
  };
  const Case cases[] = {
      {"one figure", 1, false, OverviewMode::kExporting, 0, 0, true, true},
      {"one figure, Hidden Line grayed", 1, false, OverviewMode::kExporting, 2, 0, false, true},
      {"two figures 3D, DB-Transformation grayed", 2, false, OverviewMode::kExporting, 1, 2, true, false},
      {"two figures 2D, exporting", 2, true, OverviewMode::kExporting, 0, 0, false, true},
      {"two figures 2D, display, Hidden Line grayed", 2, true, OverviewMode::kDisplay, 2, 0, false, true},
      {"six figures, both grayed", 6, false, OverviewMode::kExporting, 2, 2, false, false},
  };
  c_.Check10 = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(out_)) fs::remove(entry.path());
    rec_.stages.clear();
    Select(c.figures);
    c_.Option7 = !c.contour_only;
    c_.Option8 = c.contour_only;
    c_.chkHiddenLine = c.hidden;
    c_.chkDBTransformation = c.db;
    Run(c.mode);
    const RunPlan plan = PlanRun(model_.controls(), c.mode);
    EXPECT_EQ(rec_.stages.size(), static_cast<std::size_t>(plan.StageCount()));
    std::set<std::string> planned;
    for (std::string_view suffix : plan.FileSuffixes()) planned.insert("run" + std::string(suffix));
    EXPECT_EQ(FilesIn(out_), planned);

    const auto drawn = [](const Picture& p, bool frame_and_map) {
      for (const Segment& s : p.ExpandSegments()) {
        if ((s.colour == kWireframeColour) != frame_and_map) return true;
      }
      return false;
    };
    const FigureWindow& window = c.figures == 1 ? f_.SingleFig : c.figures == 2 ? f_.DoubleFigs : f_.SixFigs;
    const int wireframe_picture = 1, map_picture = c.figures == 1 ? 1 : c.figures == 2 ? 2 : 4;
    EXPECT_EQ(drawn(window.PeekPicture(wireframe_picture), false), c.wireframe_drawn);
    EXPECT_EQ(drawn(window.PeekPicture(map_picture), true), c.map_drawn);
  }
}

TEST_F(OverviewTest, SixFiguresWriteNothingAndRestoreTheHeightFactor) {
  Select(6);
  c_.Check10 = 1;
  c_.txtAzimuthal = "0";  // a side view: picture y is the scaled height alone
  c_.txtElevation = "0";
  c_.txtHeightFactor = "2";
  Run(OverviewMode::kExporting);

  EXPECT_TRUE(FilesIn(out_).empty());
  EXPECT_EQ(static_cast<double>(s_.HeightFactor), 2);
  ASSERT_EQ(rec_.stages.size(), 7u);
  const double base = 0.1;
  const std::vector<std::pair<int, double>> expected = {{1, 2}, {2, 10}, {3, 20}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rec_.stages[k + 1].figure, expected[k].first);
    EXPECT_EQ(rec_.stages[k + 1].height, expected[k].second);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(rec_.stages[k + 4].figure, static_cast<int>(k + 4));
    EXPECT_DOUBLE_EQ(rec_.stages[k + 4].step, base * (1 << k));
  }
  // The wireframes' heights scale with the factor: x1, x5, x10.
  auto height = [&](int n) {
    float top = 0;
    for (const auto& seg : f_.SixFigs.PeekPicture(n).ExpandSegments())
      top = std::max({top, -seg.y1, -seg.y2});
    return top;
  };
  EXPECT_NEAR(height(2), 5 * height(1), 1e-4);
  EXPECT_NEAR(height(3), 10 * height(1), 1e-4);
  EXPECT_TRUE(f_.SixFigs.visible());
  EXPECT_FALSE(f_.SixFigs.busy_pointer());

  // Both other windows are loaded and not shown; their labels stay with the pictures they show,
  // which this run did not draw.
  EXPECT_TRUE(f_.SingleFig.loaded() && f_.DoubleFigs.loaded());
  EXPECT_FALSE(f_.SingleFig.visible());
  EXPECT_FALSE(f_.DoubleFigs.visible());
  EXPECT_EQ(f_.SingleFig.label("Label7"), "Label7");
  EXPECT_EQ(f_.DoubleFigs.label("Label1"), "");
  EXPECT_EQ(f_.DoubleFigs.label("Label6"), "Label6");
  EXPECT_EQ(s_.MaxI, 9);  // the bump's centre, 0.4 of the way along
  EXPECT_EQ(s_.MaxJ, 9);
}

// Regression: a one-figure run on another file relabelled the two-figure window, whose pictures
// still showed the earlier file.
TEST_F(OverviewTest, LabelsChangeOnlyWithThePicturesOfTheirWindow) {
  Select(2);
  Run(OverviewMode::kDisplay);
  const std::string first = c_.txtInputFileName;
  const std::string first_max_i = f_.DoubleFigs.label("Label2");
  UseGrid(31);
  Select(1);
  Run(OverviewMode::kDisplay);
  EXPECT_EQ(f_.DoubleFigs.label("Label1"), first);
  EXPECT_EQ(f_.DoubleFigs.label("Label2"), first_max_i);
  EXPECT_EQ(f_.SingleFig.label("Label1"), c_.txtInputFileName);
  EXPECT_EQ(f_.SingleFig.label("Label3"), NumberToText(s_.MaxI));
  EXPECT_NE(f_.SingleFig.label("Label3"), first_max_i);
}

// The progress within the stages, for a view that repaints and may cancel in between.
class ProgressRecorder : public OverviewHooks {
 public:
  void Progress(double fraction) override { ends.push_back(fraction); }
  void ProgressWithinStage(double fraction) override {
    within.push_back(fraction);
    if (fraction >= cancel_from) throw RunCancelled("cancelled");
  }
  std::vector<double> ends, within;
  double cancel_from = 2;  // throws RunCancelled at the first report this far or farther
};

// Regression: progress came once a stage, so a long Hidden Line run showed nothing that moved.
TEST_F(OverviewTest, AHiddenLineRunReportsProgressWithinItsStages) {
  UseGrid(2001);
  c_.chkHiddenLine = 1;
  Select(2);
  EnterBoxes();
  ProgressRecorder hooks;
  Overview(s_, model_.controls(), f_, OverviewMode::kDisplay, &hooks);
  ASSERT_GE(hooks.within.size(), 5u);
  EXPECT_TRUE(std::is_sorted(hooks.within.begin(), hooks.within.end()));
  EXPECT_GT(hooks.within.front(), 0.0);
  EXPECT_LT(hooks.within.back(), 1.0);
  EXPECT_EQ(hooks.ends, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));  // reading, map, wireframe
  // The visibility test, the longest stage, reports its steps: several within the last third.
  EXPECT_GE(std::count_if(hooks.within.begin(), hooks.within.end(), [](double f) { return f > 2.0 / 3; }), 5);
}

// A cancel from the hooks at any report leaves the pictures, labels and files of the last good
// run, as a failed run does, and reaches the caller as RunCancelled.
TEST_F(OverviewTest, ACancelledRunLeavesTheLastGoodRun) {
  UseGrid(201);
  c_.chkHiddenLine = 1;
  c_.Check10 = 1;
  Select(2);
  Run(OverviewMode::kExporting);
  const auto wire = f_.DoubleFigs.PeekPicture(1).ExpandSegments();
  const auto map = f_.DoubleFigs.PeekPicture(2).ExpandSegments();
  const std::string xya = ReadAll(Out(".xya")), label = f_.DoubleFigs.label("Label1");
  UseGrid(121);
  // In the reading, the contour map's stage and the wireframe's.
  for (double from : {0.0, 0.4, 0.7}) {
    SCOPED_TRACE(from);
    ProgressRecorder hooks;
    hooks.cancel_from = from;
    EXPECT_THROW(Overview(s_, model_.controls(), f_, OverviewMode::kExporting, &hooks), RunCancelled);
    ASSERT_FALSE(hooks.within.empty());
    EXPECT_GE(hooks.within.back(), from);
    EXPECT_TRUE(f_.DoubleFigs.PeekPicture(1).ExpandSegments() == wire);
    EXPECT_TRUE(f_.DoubleFigs.PeekPicture(2).ExpandSegments() == map);
    EXPECT_EQ(f_.DoubleFigs.label("Label1"), label);
    EXPECT_TRUE(ReadAll(Out(".xya")) == xya);
    EXPECT_EQ(s_.HeightFactor, 10.0);
  }
  EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.xya", "run.xyc", "run.gpa", "run.gpc"}));
}

// Regression: an exporting run's progress stood at its end while the wireframe's XY data file was
// written out after the drawing. The wireframe's stage now ends after that writing and reports it
// (the reports after the wireframe counted its records), and a cancel there keeps the last good
// pictures and files.
TEST_F(OverviewTest, TheWritingOutOfAnXYDataFileReportsProgressAndCanBeCancelled) {
  struct WritingOut : OverviewHooks {
    const Session* s = nullptr;
    double lines = 0;  // the wireframe's records, three lines each
    bool cancel = false;
    std::vector<double> ends, writing;
    void Progress(double fraction) override { ends.push_back(fraction); }
    void ProgressWithinStage(double fraction) override {
      if (ends.size() != 2 || static_cast<double>(s->LineCount) != lines) return;
      writing.push_back(fraction);
      if (cancel) throw RunCancelled("cancelled");
    }
  };
  c_.Check10 = 1;
  Select(2);
  Run(OverviewMode::kExporting);
  const auto wire = f_.DoubleFigs.PeekPicture(1).ExpandSegments();
  const std::string xya = ReadAll(Out(".xya")), xyc = ReadAll(Out(".xyc"));
  const std::set<std::string> files = FilesIn(out_);
  UseGrid(151);
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "completed");
    WritingOut hooks;
    hooks.s = &s_;
    hooks.lines = 3.0 * 2 * 151 * 150;
    hooks.cancel = cancel;
    if (cancel) {
      EXPECT_THROW(Overview(s_, model_.controls(), f_, OverviewMode::kExporting, &hooks), RunCancelled);
      EXPECT_TRUE(f_.DoubleFigs.PeekPicture(1).ExpandSegments() == wire);
      EXPECT_TRUE(ReadAll(Out(".xya")) == xya);
      EXPECT_TRUE(ReadAll(Out(".xyc")) == xyc);
      EXPECT_EQ(FilesIn(out_), files);
    } else {
      Overview(s_, model_.controls(), f_, OverviewMode::kExporting, &hooks);
      EXPECT_EQ(hooks.ends, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));  // reading, map, wireframe
      EXPECT_NE(ReadAll(Out(".xya")), xya);
    }
    ASSERT_FALSE(hooks.writing.empty());
    EXPECT_TRUE(std::is_sorted(hooks.writing.begin(), hooks.writing.end()));
    EXPECT_GE(hooks.writing.front(), (2 + 0.7) / 3 - 1e-12);  // the last part of the wireframe's stage
    EXPECT_LT(hooks.writing.back(), 1.0);
  }
}

TEST_F(OverviewTest, GridsOf65To128PointsSwitchThePicturesToTheWideScale) {
  struct Case {
    int points;
    bool wide;
  };
  for (const Case& c : {Case{64, false}, Case{65, true}, Case{128, true}, Case{129, false}}) {
    SCOPED_TRACE(c.points);
    for (int figures : {1, 2, 6}) {
      SCOPED_TRACE(figures);
      Figures fresh;
      f_ = std::move(fresh);
      UseGrid(c.points);
      Select(figures);
      Run(OverviewMode::kDisplay);
      FigureWindow& window = figures == 1 ? f_.SingleFig : figures == 2 ? f_.DoubleFigs : f_.SixFigs;
      const UserScale load = figures == 1 ? UserScale{-40, -40, 40, 40} : UserScale{-50, -50, 50, 50};
      for (int n = 1; n <= window.picture_count(); ++n) {
        const UserScale expected = c.wide ? UserScale{-100, -100, 100, 100} : load;
        EXPECT_EQ(window.PeekPicture(n).scale(), expected);
      }
    }
  }
  // The wide scale stays while the window stays loaded, and goes when it is closed.
  UseGrid(101);
  Select(1);
  Run(OverviewMode::kDisplay);
  UseGrid(21);
  Run(OverviewMode::kDisplay);
  EXPECT_EQ(f_.SingleFig.PeekPicture(1).scale(), (UserScale{-100, -100, 100, 100}));
  f_.SingleFig.Unload();
  Run(OverviewMode::kDisplay);
  EXPECT_EQ(f_.SingleFig.PeekPicture(1).scale(), (UserScale{-40, -40, 40, 40}));
}

TEST_F(OverviewTest, ContourStepFollowsTheTransformationBoxes) {
  struct Case {
    const char* name;
    int db, normalised, figures;
    std::vector<double> steps;  // per contour pass; empty: no map drawn
  };
  const std::vector<Case> cases = {
      {"linear", 0, 1, 2, {0.1}},
      {"dB", 1, 0, 1, {10}},
      {"normalised dB", 1, 1, 1, {0.25}},
      {"normalised dB, two figures", 1, 1, 2, {0.25}},
      {"normalised dB, six figures", 1, 1, 6, {0.25, 0.5, 1}},
      {"DB state from a parameter file", 2, 1, 6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c_.chkDBTransformation = c.db;
    c_.chkNormalization = c.normalised;
    c_.txtContour = c.db == 1 ? "10" : "0.1";
    c_.txtLowerCutoff = "40";
    Select(c.figures);
    rec_.stages.clear();
    s_.ContourStep.clear();
    Run(OverviewMode::kDisplay);
    // Stages: reading, then the passes in order (one or two figures: map, wireframe; six:
    // three wireframes, three maps).
    const bool six = c.figures == 6;
    const std::size_t first_map = six ? 4 : 1, maps = six ? 3 : 1;
    std::vector<double> steps;
    if (rec_.stages.size() == (six ? 7u : 3u)) {
      for (std::size_t k = 0; k < maps; ++k) steps.push_back(rec_.stages[first_map + k].step);
    } else {
      EXPECT_EQ(rec_.stages.size(), six ? 4u : 2u);
    }
    EXPECT_EQ(steps, c.steps);
    if (c.steps.empty()) {
      for (int n = 4; n <= 6; ++n) EXPECT_TRUE(f_.SixFigs.PeekPicture(n).empty());
    }
  }
}

TEST_F(OverviewTest, StepThatRoundsToZeroIsRefusedBeforeAnything) {
  struct Case {
    const char* name;
    int16_t step_x;
    Number step_y;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"after New: both empty", 0, Number(), "The step (Step X,Y) is empty"},
      {"0.5 in the box", 0, 0.5, "\"0.5\", which rounds to 0"},
      {"0.7 in the box", 1, 0.7, "\"0.7\""},
      {"negative", -2, -2, "\"-2\""},
  };
  Select(2);
  c_.Check10 = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnterBoxes();
    s_.StepX = c.step_x;
    s_.StepY = c.step_y;
    s_.RemainderX = 7;
    try {
      Overview(s_, model_.controls(), f_, OverviewMode::kExporting, &rec_);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    EXPECT_EQ(s_.RemainderX, 7);
    EXPECT_TRUE(rec_.pointer.empty());
    EXPECT_FALSE(f_.DoubleFigs.loaded());
  }
}

TEST_F(OverviewTest, RemaindersUseWholeNumbersWithTheSignOfTheDividend) {
  struct Case {
    const char* box;
    int points;
    double remainder_x;
    int remainder_y;
  };
  // 21 points: (21 - 1) Mod 3 = 2; the box 2.5 gives StepX 2 and StepY 2.5, whose Mod rounds to 2.
  for (const Case& c : {Case{"3", 21, 2, 2}, Case{"2.5", 21, 0, 0}, Case{"1", 21, 0, 0}}) {
    SCOPED_TRACE(c.box);
    c_.txtStepXY = c.box;
    UseGrid(c.points);
    Run(OverviewMode::kDisplay);
    EXPECT_EQ(s_.RemainderX, c.remainder_x);
    EXPECT_EQ(s_.RemainderY, c.remainder_y);
    EXPECT_EQ(s_.BisectionSteps, 1);
  }
}

// A run that fails must restore the pointer and the height factor, keep the last pictures'
// labels, and leave every complete file of an earlier run in place.
TEST_F(OverviewTest, FailuresStopTheRunAndLoseNothing) {
  Select(1);
  c_.Check10 = 1;
  Run(OverviewMode::kExporting);
  const std::string good_xyb = ReadAll(Out(".xyb"));
  const std::string good_gpb = ReadAll(Out(".gpb"));
  const auto good_segments = f_.SingleFig.PeekPicture(1).segment_count();
  const std::string good_label = f_.SingleFig.label("Label1");
  fs::create_directories(dir_ / "file_here");
  std::ofstream(dir_ / "regular") << "x";

  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* fragment;
    bool pictures_kept;  // refused before any drawing
  };
  const std::vector<Case> cases = {
      {"missing field file", [&] { c_.txtInputFileName = (dir_ / "none.ex").string(); }, "none.ex", true},
      {"interval giving too many levels", [&] { c_.txtContour = "1E-9"; }, "levels", true},
      {"empty output name", [&] { c_.txtOutputFileName.clear(); }, "Output File Name", true},
      {"folder that does not exist", [&] { c_.txtOutputFileName = (dir_ / "nowhere" / "run").string(); },
       "No such file or directory", false},
      {"folder under a regular file", [&] { c_.txtOutputFileName = (dir_ / "regular" / "run").string(); },
       "Not a directory", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Controls saved = c_;
    c.arrange();
    rec_.pointer.clear();
    try {
      Run(OverviewMode::kExporting);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    if (!rec_.pointer.empty()) {
      EXPECT_FALSE(rec_.pointer.back());
    }
    EXPECT_EQ(static_cast<double>(s_.HeightFactor), 10);
    if (c.pictures_kept) {
      EXPECT_EQ(f_.SingleFig.PeekPicture(1).segment_count(), good_segments);
    }
    EXPECT_EQ(f_.SingleFig.label("Label1"), good_label);
    EXPECT_EQ(ReadAll(Out(".xyb")), good_xyb);
    EXPECT_EQ(ReadAll(Out(".gpb")), good_gpb);
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.xyb", "run.gpb"}));
    c_ = saved;
  }
}

TEST_F(OverviewTest, AParameterFileThatCannotBeWrittenIsNamed) {
  Select(1);
  c_.Check10 = 1;
  fs::create_directories(Out(".gpb"));  // a folder stands where the parameter file goes
  try {
    Run(OverviewMode::kExporting);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Could not create " + Out(".gpb") + ": it is a folder"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(rec_.pointer, (std::vector<bool>{true, false}));
  // Both files of the pair are created before the drawing: the XY data file never goes in alone.
  EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.gpb"}));
  EXPECT_TRUE(fs::is_empty(Out(".gpb")));
}

TEST_F(OverviewTest, AWriteFailureMidRunKeepsTheEarlierFiles) {
  UseGrid(101);  // a file of some megabytes, so the write fails while the drawing goes on
  Select(1);
  c_.Check10 = 1;
  Run(OverviewMode::kExporting);
  const std::string good_xyb = ReadAll(Out(".xyb"));
  const std::string good_gpb = ReadAll(Out(".gpb"));
  ASSERT_GT(good_xyb.size(), 2000000u);

  std::string message;
  rec_.pointer.clear();
  c_.txtHeightFactor = "3";
  {
    const testing::FileSizeLimit small(100000);
    ASSERT_TRUE(small.set());
    try {
      Run(OverviewMode::kExporting);
    } catch (const Error& e) {
      message = e.what();
    }
  }

  EXPECT_NE(message.find("Could not write " + Out(".xyb")), std::string::npos) << message;
  EXPECT_EQ(rec_.pointer, (std::vector<bool>{true, false}));
  EXPECT_EQ(static_cast<double>(s_.HeightFactor), 3);
  EXPECT_EQ(ReadAll(Out(".xyb")), good_xyb);
  EXPECT_EQ(ReadAll(Out(".gpb")), good_gpb);
  EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.xyb", "run.gpb"}));
}

// Records the files put into place, on whichever thread puts them there.
struct WroteRecorder : Recorder {
  std::mutex mutex;
  std::vector<std::string> wrote;
  void Wrote(const std::string& path) override {
    std::lock_guard lock(mutex);
    wrote.push_back(fs::path(path).filename().string());
  }
};

// The commit left for later puts the same files into place, in the same order, as the run that
// commits them itself: both figure modes that write, one file left unfinished or the second.
TEST_F(OverviewTest, ACommitLeftForLaterPutsTheSameFiles) {
  UseGrid(101);
  c_.Check10 = 1;
  for (int figures : {1, 2}) {
    SCOPED_TRACE(figures);
    Select(figures);
    EnterBoxes();
    WroteRecorder now;
    now.session = &s_;
    now.dir = out_;
    Overview(s_, model_.controls(), f_, OverviewMode::kExporting, &now);
    std::map<std::string, std::string> expected;
    for (const std::string& name : FilesIn(out_)) expected[name] = ReadAll(out_ / name);
    for (const std::string& name : FilesIn(out_)) fs::remove(out_ / name);

    WroteRecorder later;
    later.session = &s_;
    later.dir = out_;
    ExportsInFlight exports =
        OverviewCommittingLater(s_, model_.controls(), f_, OverviewMode::kExporting, &later);
    exports.Wait();
    EXPECT_EQ(later.wrote, now.wrote);
    std::map<std::string, std::string> got;
    for (const std::string& name : FilesIn(out_)) got[name] = ReadAll(out_ / name);
    EXPECT_TRUE(got == expected);
    for (const std::string& name : FilesIn(out_)) fs::remove(out_ / name);
  }
}

// The files a run leaves to finish after it returns are those of that run, whatever the caller
// does before Wait: here a display run of another field at another view, which reads a new ZData
// and projects anew while the first run's wireframe records are still being written.
TEST_F(OverviewTest, ARunBeforeWaitLeavesTheFilesOfTheRunLeftForLater) {
  const std::string sample = (fs::path(QBEM_SAMPLES_DIR) / "te11.ex").string();
  for (int hidden : {0, 1}) {
    SCOPED_TRACE(hidden ? "Hidden Line" : "plain");
    c_.txtInputFileName = sample;
    c_.txtDataXY = "61";
    c_.txtAzimuthal = "225";
    c_.chkHiddenLine = hidden;
    c_.Check10 = 1;
    Select(1);
    Run(OverviewMode::kExporting);
    std::map<std::string, std::string> expected;
    for (const std::string& name : FilesIn(out_)) expected[name] = ReadAll(out_ / name);
    for (const std::string& name : FilesIn(out_)) fs::remove(out_ / name);

    EnterBoxes();
    ExportsInFlight exports =
        OverviewCommittingLater(s_, model_.controls(), f_, OverviewMode::kExporting, &rec_);
    UseGrid(21);
    c_.txtAzimuthal = "30";
    Run(OverviewMode::kDisplay);
    exports.Wait();
    std::map<std::string, std::string> got;
    for (const std::string& name : FilesIn(out_)) got[name] = ReadAll(out_ / name);
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(got[name] == bytes) << name << " differs";
    for (const std::string& name : FilesIn(out_)) fs::remove(out_ / name);
  }
}

// The last bytes of the XY data file reach it only while the commit goes on after the run: the
// same run again under a file size limit just short of its file fails in Wait, and the old files stay.
TEST_F(OverviewTest, AWriteFailureOfACommitLeftForLaterIsThrownByWait) {
  UseGrid(101);
  Select(1);
  c_.Check10 = 1;
  Run(OverviewMode::kExporting);
  const std::string good_xyb = ReadAll(Out(".xyb"));
  const std::string good_gpb = ReadAll(Out(".gpb"));

  std::string message;
  bool returned = false;
  {
    const testing::FileSizeLimit small(good_xyb.size() - 10);
    ASSERT_TRUE(small.set());
    try {
      ExportsInFlight exports =
          OverviewCommittingLater(s_, model_.controls(), f_, OverviewMode::kExporting, &rec_);
      returned = true;
      exports.Wait();
    } catch (const Error& e) {
      message = e.what();
    }
  }

  EXPECT_TRUE(returned);
  EXPECT_NE(message.find("Could not write " + Out(".xyb")), std::string::npos) << message;
  EXPECT_EQ(ReadAll(Out(".xyb")), good_xyb);
  EXPECT_EQ(ReadAll(Out(".gpb")), good_gpb);
  EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"run.xyb", "run.gpb"}));
}

// The readout names the grid point that the drawing put under the pointer: at the picture point a
// wireframe drew for grid point (i, j), at every height multiple, and at the ends of a map's first
// frame side, grid points (1, 1) and (1, PointsY), in every figure mode and in turned views.
TEST_F(OverviewTest, TheReadoutNamesThePointTheDrawingPutUnderThePointer) {
  struct Case {
    const char* name;
    int figures;
    FigureMode mode;
    const char* azimuth;
    const char* elevation;
    int wireframe_picture, map_picture;
  };
  const Case cases[] = {
      {"one figure", 1, FigureMode::kOne, "225", "45", 1, 1},
      {"one figure, turned", 1, FigureMode::kOne, "30", "60", 1, 1},
      {"two figures", 2, FigureMode::kTwo, "225", "45", 1, 2},
      {"two figures, turned and low", 2, FigureMode::kTwo, "300", "20", 1, 2},
      {"six figures x1", 6, FigureMode::kSix, "225", "45", 1, 4},
      {"six figures x5, contour x2", 6, FigureMode::kSix, "30", "60", 2, 5},
      {"six figures x10, contour x4", 6, FigureMode::kSix, "300", "20", 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.figures);
    c_.txtAzimuthal = c.azimuth;
    c_.txtElevation = c.elevation;
    Run(OverviewMode::kDisplay);
    const FigureWindow& window = f_.Window(c.mode);
    const int py = s_.PointsY;

    const Picture& wireframe = window.PeekPicture(c.wireframe_picture);
    ASSERT_EQ(wireframe.point_grid_count(), 1u);
    for (const auto& [i, j] : {std::pair{3, 5}, std::pair{1, 21}, std::pair{21, 1}}) {
      const PicturePoint at = wireframe.point_grid(0)[static_cast<std::size_t>((i - 1) * py + (j - 1))];
      const auto readout = ReadoutAt(s_, c.mode, c.wireframe_picture, at.x, at.y, 0.01, 0);
      ASSERT_TRUE(readout.has_value()) << i << ", " << j;
      EXPECT_EQ(std::pair(readout->i, readout->j), std::pair(i, j));
      EXPECT_TRUE(readout->on_wireframe);
    }

    const Segment side = window.PeekPicture(c.map_picture).lines().front();  // A-B, drawn first
    for (const auto& [x, y, j] : {std::tuple{side.x1, side.y1, 1}, std::tuple{side.x2, side.y2, py}}) {
      const auto readout = ReadoutAt(s_, c.mode, c.map_picture, x, y, 0.01, 0);
      ASSERT_TRUE(readout.has_value()) << j;
      EXPECT_EQ(std::pair(readout->i, readout->j), std::pair(1, j));
      EXPECT_FALSE(readout->on_wireframe);
    }
  }
}

TEST_F(OverviewTest, HeightFactorIsRestoredWhenASixFigureRunStopsHalfway) {
  Select(6);
  rec_.after_stage = [](std::size_t stage) {
    if (stage == 3) throw Error("stopped");  // after the x5 wireframe
  };
  EXPECT_THROW(Run(OverviewMode::kDisplay), Error);
  EXPECT_EQ(static_cast<double>(s_.HeightFactor), 10);
  EXPECT_EQ(rec_.pointer, (std::vector<bool>{true, false}));
}

// End to end through the real pipeline on the bundled TE11 sample, compared byte for byte with
// files checked by hand (run with QBEM_UPDATE_GOLDEN=1 to write them anew after a deliberate
// change, and check them again).
TEST_F(OverviewTest, SampleRunsMatchTheirGoldenFiles) {
  const fs::path sample = fs::path(QBEM_SAMPLES_DIR) / "te11.ex";
  ASSERT_TRUE(fs::exists(sample)) << sample;
  struct File {
    const char* suffix;
    const char* golden;  // te11_<golden><suffix>
  };
  struct Case {
    const char* name;
    int figures;
    bool contour_only, hidden;
    std::vector<File> files;
  };
  // The map does not depend on Hidden Line, so the hidden-line runs must give the very same map
  // files as the plain ones.
  const std::vector<Case> cases = {
      {"1fig", 1, false, false, {{".xyb", "1fig"}, {".gpb", "1fig"}}},
      {"1fig_hidden", 1, false, true, {{".xyb", "1fig_hidden"}, {".gpb", "1fig_hidden"}}},
      {"2fig_3d",
       2,
       false,
       false,
       {{".xyc", "2fig_3d"}, {".gpc", "2fig_3d"}, {".xya", "2fig_3d"}, {".gpa", "2fig_3d"}}},
      {"2fig_3d_hidden",
       2,
       false,
       true,
       {{".xyc", "2fig_3d"}, {".gpc", "2fig_3d"}, {".xya", "2fig_3d_hidden"}, {".gpa", "2fig_3d_hidden"}}},
      {"2fig_2d", 2, true, false, {{".xy", "2fig_2d"}, {".gpc", "2fig_2d"}}},
      {"2fig_2d_hidden", 2, true, true, {{".xy", "2fig_2d"}, {".gpc", "2fig_2d"}}},
  };
  // Relative names keep the paths inside the files the same wherever the test runs.
  const WorkingDirectory in_out(out_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(out_)) fs::remove(entry.path());
    c_.txtInputFileName = sample.string();
    c_.txtDataXY = "61";
    c_.txtStepXY = "4";
    c_.txtOutputFileName = "te11ex";
    c_.Check10 = 1;
    c_.chkHiddenLine = c.hidden ? 1 : 0;
    Select(c.figures);
    c_.Option7 = !c.contour_only;
    c_.Option8 = c.contour_only;
    c_.txtAzimuthal = c.contour_only ? "180" : "225";
    c_.txtElevation = c.contour_only ? "90" : "45";
    Run(OverviewMode::kExporting);
    std::set<std::string> expected_files;
    for (const File& file : c.files) {
      const std::string name = std::string("te11ex") + file.suffix;
      expected_files.insert(name);
      ExpectGolden(std::string("te11_") + file.golden + file.suffix, ReadAll(out_ / name));
    }
    EXPECT_EQ(FilesIn(out_), expected_files);
  }
}

TEST_F(OverviewTest, HiddenLineFilesDoNotDependOnTheThreadCount) {
  c_.txtInputFileName = (fs::path(QBEM_SAMPLES_DIR) / "te11.ex").string();
  c_.txtDataXY = "61";
  c_.txtHeightFactor = "40";  // tall enough that much of the surface hides itself
  c_.Check10 = 1;
  c_.chkHiddenLine = 1;
  Select(1);
  std::string first_xyb, first_gpb;
  for (int threads : {1, 2, 7, 0}) {
    SCOPED_TRACE(threads);
    rec_.threads = threads;
    Run(OverviewMode::kExporting);
    const std::string xyb = ReadAll(Out(".xyb")), gpb = ReadAll(Out(".gpb"));
    if (first_xyb.empty()) {
      first_xyb = xyb;
      first_gpb = gpb;
      // The hidden-line drawing must have had something to hide for the comparison to mean much.
      int hidden = 0;
      for (int i = 1; i <= s_.PointsX; ++i) {
        for (int j = 1; j <= s_.PointsY; ++j) hidden += s_.VisibilityTable(i, j) < 0;
      }
      EXPECT_GT(hidden, 100);
    } else {
      EXPECT_TRUE(xyb == first_xyb);
      EXPECT_EQ(gpb, first_gpb);
    }
  }
}

}  // namespace
}  // namespace qbem

namespace qbem {
namespace {

// A run that may keep the field (turning a view) reads again exactly when the file's size or time,
// or a reading setting, has changed; the angles it takes from the boxes.
struct KeepingHooks : OverviewHooks {
  bool ReuseReadField() const override { return true; }
};

TEST_F(OverviewTest, ARunThatMayKeepTheFieldReadsAgainOnlyWhenFileOrReadingSettingsChange) {
  const fs::path field = dir_ / "bump21.ex";
  Run(OverviewMode::kDisplay);
  const std::vector<Segment> first = f_.DoubleFigs.PeekPicture(2).ExpandSegments();
  KeepingHooks keep;
  auto keeping_run = [&] {
    EnterBoxes();
    Overview(s_, model_.controls(), f_, OverviewMode::kDisplay, &keep);
    return f_.DoubleFigs.PeekPicture(2).ExpandSegments();
  };

  // Another field of the same size and time: kept, so the map is the first one again.
  const auto time = fs::last_write_time(field);
  std::string text = ReadAll(field);
  const std::size_t start = text.find("\r\n") + 2, comma = text.find(',', start);
  // The first value becomes 9 followed by zeros: the maximum moves, the normalised map changes.
  text.replace(start, comma - start, "9" + std::string(comma - start - 1, '0'));
  std::ofstream(field, std::ios::binary) << text;
  fs::last_write_time(field, time);
  EXPECT_EQ(keeping_run(), first);
  c_.txtAzimuthal = "200";  // the angles come from the boxes
  keeping_run();
  EXPECT_EQ(static_cast<double>(s_.Azimuthal), 200);
  c_.txtAzimuthal = "225";

  // A new time, or a reading setting changed, reads the file again.
  fs::last_write_time(field, time + std::chrono::seconds(5));
  const std::vector<Segment> reread = keeping_run();
  EXPECT_NE(reread, first);
  c_.txtContour = "0.2";
  EXPECT_NE(keeping_run(), reread);
}

}  // namespace
}  // namespace qbem
