// One Overview run under fuzzing: the real command, in its exporting mode, on fuzzed settings and
// a fuzzed field data file, so every step, check and export file of a run is what a user gets.
//
// Input. Line 1: "DataXY;StepXY;LowerCutoff;Contour;HeightFactor;Azimuthal;Elevation;flags", the
// texts of the boxes (a missing one keeps its default), flags one digit each for the quantity
// (0..3: Amplitude, Real part, Imaginary part, Intensity), Normalization (0..2), DBTransformation
// (0..2), the figure mode (0..2: one, two, six), Hidden Line (0..2), Write (0/1) and Dimension
// (0: "3D View", 1: "2D Contour"). The rest is the field data file. Its size (libFuzzer's
// -max_len) bounds the grid, as every pair needs bytes.
//
// Checks. A run refused before or by the reading is an Error of bounded length that leaves the
// results of the run before it (a fixed 3 x 3 field) as they were. An accepted reading leaves
// finite sampled values, extremes and levels and the sampled counts of its steps. A run whose
// contour steps and height factors pass the checks of its plan draws without an Error; whatever
// it draws has finite ends, every contour segment lies in the frame of its map, and every XY data
// file holds its three header lines and whole segment records, the last one LineCount lines, none
// of them "Infinity" or "NaN".

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "contour/contour.h"
#include "core/error.h"
#include "core/number.h"
#include "fielddata/read_field_data.h"
#include "fuzz/targets.h"
#include "overview/figures.h"
#include "overview/overview.h"
#include "view3d/projection.h"

namespace qbem::fuzz {
namespace {

constexpr std::size_t kMaxMessageLength = 600;
constexpr double kMaxLevelsDrawn = 2000;  // more levels are checked but not drawn, to keep inputs fast

// A folder of this process for the field data file and the XY data file, removed at exit.
class ScratchFiles {
 public:
  ScratchFiles() {
    folder_ = std::filesystem::temp_directory_path() / ("qbem_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    good_ = Write("good.ex", "3,3\r\n1,0\r\n2,0\r\n3,0\r\n4,1\r\n5,2\r\n6,0\r\n7,0\r\n8,0\r\n9,0\r\n");
  }
  ~ScratchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Write(const std::string& name, std::string_view bytes) const {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  const std::string& good() const { return good_; }

 private:
  std::filesystem::path folder_;
  std::string good_;
};

const ScratchFiles& Files() {
  static const ScratchFiles files;
  return files;
}

std::vector<std::string> Split(std::string_view line, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t p = 0; p <= line.size(); ++p) {
    if (p == line.size() || line[p] == separator) {
      parts.emplace_back(line.substr(start, p - start));
      start = p + 1;
    }
  }
  return parts;
}

int Flag(const std::string& flags, std::size_t k, int count) {
  return k < flags.size() && flags[k] >= '0' && flags[k] <= '9' ? (flags[k] - '0') % count : 0;
}

// The settings as the main window's change handling mirrors them into the Session.
void MirrorSettings(const Controls& c, Session& s) {
  s.DataX = TextToNumber(c.txtDataXY);
  s.DataY = s.DataX;
  const double step = TextToNumber(c.txtStepXY);
  s.StepY = step;
  const double rounded = std::isfinite(step) ? RoundHalfEven(step) : step;
  if (rounded >= -32768.0 && rounded <= 32767.0) s.StepX = static_cast<int16_t>(rounded);
  s.Normalization = c.chkNormalization;
  s.DBTransformation = c.chkDBTransformation;
  s.HeightFactor = TextToNumber(c.txtHeightFactor);
}

std::string Results(const Session& s) {
  std::string out;
  const auto add = [&out](double v) {
    out += NumberToText(v);
    out += ' ';
  };
  const std::size_t cells = s.ZData.allocated() ? (s.ZData.upper_i() + 1) * s.ZData.stride() : 0;
  for (std::size_t k = 0; k < cells; ++k) add(s.ZData.data()[k]);
  for (std::size_t k = 0; s.GridX.allocated() && k <= s.GridX.upper(); ++k) add(s.GridX(k));
  for (std::size_t k = 0; s.GridY.allocated() && k <= s.GridY.upper(); ++k) add(s.GridY(k));
  for (double v :
       {static_cast<double>(s.PointsX), static_cast<double>(s.PointsY), static_cast<double>(s.ZMax),
        static_cast<double>(s.ZMin), static_cast<double>(s.MaxI), static_cast<double>(s.MaxJ), s.LevelTop,
        static_cast<double>(s.LevelBottom), static_cast<double>(s.PlotMin), static_cast<double>(s.PlotMax),
        static_cast<double>(s.DataX), static_cast<double>(s.StepY)}) {
    add(v);
  }
  return out + s.AxisMinText + s.AxisMaxText + s.ScaledMinText + s.ScaledMaxText + s.InputFileName;
}

bool Finite(const Segment& s) {
  return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

std::string CheckPictures(const Figures& figures) {
  for (const FigureWindow* w : {&figures.SingleFig, &figures.DoubleFigs, &figures.SixFigs}) {
    for (int n = 1; n <= w->picture_count(); ++n) {
      for (const Segment& s : w->PeekPicture(n).ExpandSegments()) {
        if (!Finite(s)) return "a picture holds a segment with an end that is not finite";
      }
    }
  }
  return {};
}

// The contour segments of a map lie in the box of its frame (its first four segments).
std::string CheckMapInFrame(const std::vector<Segment>& segments, std::size_t first, std::size_t end) {
  if (end - first < 4) return "a contour map without its frame";
  float lo_x = segments[first].x1, hi_x = lo_x, lo_y = segments[first].y1, hi_y = lo_y;
  for (std::size_t k = first; k < first + 4; ++k) {
    for (float x : {segments[k].x1, segments[k].x2}) lo_x = std::fmin(lo_x, x), hi_x = std::fmax(hi_x, x);
    for (float y : {segments[k].y1, segments[k].y2}) lo_y = std::fmin(lo_y, y), hi_y = std::fmax(hi_y, y);
  }
  const float slack = 1e-3f + 1e-5f * (hi_x - lo_x + hi_y - lo_y);
  for (std::size_t k = first + 4; k < end; ++k) {
    const Segment& s = segments[k];
    for (float x : {s.x1, s.x2}) {
      if (x < lo_x - slack || x > hi_x + slack) return "a contour segment leaves the frame of the map";
    }
    for (float y : {s.y1, s.y2}) {
      if (y < lo_y - slack || y > hi_y + slack) return "a contour segment leaves the frame of the map";
    }
  }
  return {};
}

// Every XY data file holds its three header lines and whole records of three lines, no number
// that is not finite, and the last one of a run exactly LineCount lines after its header.
std::string CheckXYFile(const std::string& path, const double* line_count) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "an XY data file of the plan is missing: " + path;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  if (lines < 3 || (lines - 3) % 3 != 0) return "an XY data file holds a broken segment record";
  if (line_count && static_cast<double>(lines) != 3 + *line_count)
    return "the XY data file's lines do not match LineCount";
  if (text.find("Infinity") != std::string::npos || text.find("NaN") != std::string::npos)
    return "the XY data file holds a number that is not finite";
  return {};
}

std::string CheckReading(const Session& s) {
  const double n = s.DataX;
  const double points_x = s.PointsX, points_y = s.PointsY;
  if (!(points_x >= 1 && points_x <= n && points_y >= 1 && points_y <= n))
    return "sampled counts outside the grid";
  if (points_x != std::floor((n - 1) / s.StepX) + 1) return "PointsX is not Int((DataX-1)/StepX)+1";
  for (int i = 1; i <= points_x; ++i) {
    for (int j = 1; j <= points_y; ++j) {
      if (!std::isfinite(s.ZData(i, j))) return "a sampled value that is not finite";
    }
  }
  if (!std::isfinite(s.ZMax) || !std::isfinite(s.ZMin) || !std::isfinite(s.LevelTop) ||
      !std::isfinite(s.LevelBottom))
    return "extremes or levels that are not finite";
  return {};
}

}  // namespace

std::string PipelineTarget(std::string_view data) {
  const std::size_t line_end = data.find('\n');
  const std::string_view settings_line = data.substr(0, line_end);
  const std::string_view file_text =
      line_end == std::string_view::npos ? std::string_view() : data.substr(line_end + 1);
  std::vector<std::string> settings = Split(settings_line, ';');
  const char* defaults[] = {"3", "1", "40", "0.1", "10", "225", "45", "0000000"};
  for (std::size_t k = settings.size(); k < 8; ++k) settings.emplace_back(defaults[k]);
  const std::string& flags = settings[7];

  Controls c;
  c.txtDataXY = settings[0];
  c.txtStepXY = settings[1];
  c.txtLowerCutoff = settings[2];
  c.txtContour = settings[3];
  c.txtHeightFactor = settings[4];
  c.txtAzimuthal = settings[5];
  c.txtElevation = settings[6];
  const int quantity = Flag(flags, 0, 4);
  c.Option3 = quantity == 0, c.Option4 = quantity == 1, c.Option5 = quantity == 2, c.Option6 = quantity == 3;
  c.chkNormalization = Flag(flags, 1, 3);
  c.chkDBTransformation = Flag(flags, 2, 3);
  const int figure_mode = Flag(flags, 3, 3);
  c.Option9 = figure_mode == 0, c.Option1 = figure_mode == 1, c.Option2 = figure_mode == 2;
  c.chkHiddenLine = Flag(flags, 4, 3);
  c.Check10 = Flag(flags, 5, 2);
  c.Option8 = Flag(flags, 6, 2) == 1;
  c.Option7 = !c.Option8;
  c.txtOutputFileName = Files().PathOf("run");

  // The run before: a good reading of a fixed field, whose results a refused run must keep.
  Session s;
  Controls good;
  good.txtInputFileName = Files().good();
  good.txtDataXY = std::string(1, '3');
  good.txtStepXY = good.txtContour = good.txtHeightFactor = good.txtAzimuthal = good.txtElevation =
      std::string(1, '1');
  good.txtLowerCutoff = std::string(2, '4');
  MirrorSettings(good, s);
  try {
    ReadFieldData(s, good);
  } catch (const Error& e) {
    return std::string("the fixed good field was refused: ") + e.what();
  }
  const std::string before = Results(s);

  c.txtInputFileName = Files().Write("field.ex", file_text);
  MirrorSettings(c, s);
  const RunPlan plan = PlanRun(c, OverviewMode::kExporting);

  // What the run will refuse, found on a copy: its settings, the reading, then the contour steps
  // and height factors of its plan. Past these checks an Error means the run itself broke.
  enum class Refusal { kNone, kBeforeReading, kAfterReading };
  Refusal refusal = Refusal::kNone;
  Session probe = s;
  try {
    CheckRunSettings(probe, c, plan);
    ReadFieldData(probe, c);
  } catch (const Error&) {
    refusal = Refusal::kBeforeReading;
  } catch (const std::exception& e) {
    return std::string("an exception other than Error from the reading: ") + e.what();
  }
  if (refusal == Refusal::kNone) {
    if (std::string problem = CheckReading(probe); !problem.empty()) return problem;
    try {
      const std::optional<double> base_step = BaseContourStep(probe, c);
      for (double k : plan.ContourFactors()) {
        CheckContourStep(probe, k * *base_step);
        // More levels are checked but not drawn, to keep inputs fast.
        if (ContourLevelCount(probe, k * *base_step) > kMaxLevelsDrawn) return {};
      }
      for (double k : plan.HeightMultiples()) CheckHeightFactor(probe, k, c.txtHeightFactor);
    } catch (const Error&) {
      refusal = Refusal::kAfterReading;
    }
  }

  Figures figures;
  try {
    Overview(s, c, figures, OverviewMode::kExporting);
  } catch (const Error& e) {
    if (refusal == Refusal::kNone) return std::string("the run failed after its checks: ") + e.what();
    if (std::string(e.what()).size() > kMaxMessageLength) return "a message longer than 600 characters";
    if (refusal == Refusal::kBeforeReading) {
      s.DataX = 3, s.DataY = 3, s.StepY = 1;  // the mirrored settings are the user's edits
      if (Results(s) != before) return std::string("a refused reading changed the results: ") + e.what();
    }
    return {};
  } catch (const std::exception& e) {
    return std::string("an exception other than Error from the run: ") + e.what();
  }
  if (refusal != Refusal::kNone) return "the run drew what its checks refuse";

  if (!plan.ContourFactors().empty()) {
    std::string problem;
    if (plan.figures == FigureMode::kOne) {
      // The wireframe follows the map in the one picture, and only its lines are blue there.
      const auto& segments = figures.SingleFig.PeekPicture(1).lines();
      std::size_t map_end = 0;
      while (map_end < segments.size() && !(segments[map_end].colour == kWireframeColour)) ++map_end;
      problem = CheckMapInFrame(segments, 0, map_end);
    } else if (plan.figures == FigureMode::kTwo) {
      const auto& map = figures.DoubleFigs.PeekPicture(2).lines();
      problem = CheckMapInFrame(map, 0, map.size());
    } else if (plan.figures == FigureMode::kSix) {
      for (int n = 4; n <= 6 && problem.empty(); ++n) {
        const auto& map = figures.SixFigs.PeekPicture(n).lines();
        problem = CheckMapInFrame(map, 0, map.size());
      }
    }
    if (!problem.empty()) return problem;
  }
  const std::vector<std::string_view> files = plan.FileSuffixes();
  std::string last_xy;
  for (std::string_view suffix : files) {
    if (suffix.substr(0, 3) == ".xy") last_xy = Files().PathOf("run" + std::string(suffix));
  }
  for (std::string_view suffix : files) {
    const std::string path = Files().PathOf("run" + std::string(suffix));
    if (suffix.substr(0, 3) == ".xy") {
      const double line_count = s.LineCount;
      const std::string problem = CheckXYFile(path, path == last_xy ? &line_count : nullptr);
      if (!problem.empty()) return problem;
    } else if (!std::filesystem::exists(path)) {
      return "a parameter file of the plan is missing: " + path;
    }
  }
  return CheckPictures(figures);
}

}  // namespace qbem::fuzz
