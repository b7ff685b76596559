// One run from the boxes to the pictures under fuzzing: ReadFieldData, ProjectGrid,
// ComputeVisibility, DrawWireframe and DrawContours in the order and with the steps of an
// Overview run, on fuzzed settings and a fuzzed field data file.
//
// Input. Line 1: "DataXY;StepXY;LowerCutoff;Contour;HeightFactor;Azimuthal;Elevation;flags", the
// texts of the boxes (a missing one keeps its default), flags one digit each for the quantity
// (0..3: Amplitude, Real part, Imaginary part, Intensity), Normalization (0..2), DBTransformation
// (0..2), the figure mode (0..2: one, two, six), Hidden Line (0..2) and Write (0/1). The rest is
// the field data file. Its size (libFuzzer's -max_len) bounds the grid, as every pair needs bytes.
//
// Checks. A refused reading is an Error of bounded length that leaves the results of the run
// before it (a fixed 3 x 3 field) as they were. An accepted one leaves finite sampled values,
// extremes and levels and the sampled counts of its steps. Contour steps and height factors are
// checked before drawing, as the Overview command checks them; whatever is then drawn has finite
// ends, every contour segment lies in the frame of the map, and an XY data file holds exactly its
// three header lines and LineCount lines, none of them "Infinity" or "NaN".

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
#include "export/xy_data_file.h"
#include "fielddata/read_field_data.h"
#include "fuzz/targets.h"
#include "overview/figures.h"
#include "view3d/projection.h"
#include "view3d/visibility.h"
#include "view3d/wireframe.h"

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
  for (double v : {static_cast<double>(s.PointsX), static_cast<double>(s.PointsY), static_cast<double>(s.ZMax),
                   static_cast<double>(s.ZMin), static_cast<double>(s.MaxI), static_cast<double>(s.MaxJ),
                   s.LevelTop, static_cast<double>(s.LevelBottom), static_cast<double>(s.PlotMin),
                   static_cast<double>(s.PlotMax), static_cast<double>(s.DataX), static_cast<double>(s.StepY)}) {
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
      for (const Segment& s : w->picture_view(n).segments()) {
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

std::string CheckXYFile(const std::string& path, double line_count) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  if (static_cast<double>(lines) != 3 + line_count) return "the XY data file's lines do not match LineCount";
  if (text.find("Infinity") != std::string::npos || text.find("NaN") != std::string::npos)
    return "the XY data file holds a number that is not finite";
  return {};
}

}  // namespace

std::string PipelineTarget(std::string_view data) {
  const std::size_t line_end = data.find('\n');
  const std::string_view settings_line = data.substr(0, line_end);
  const std::string_view file_text = line_end == std::string_view::npos ? std::string_view() : data.substr(line_end + 1);
  std::vector<std::string> settings = Split(settings_line, ';');
  const char* defaults[] = {"3", "1", "40", "0.1", "10", "225", "45", "000000"};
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

  // The run before: a good reading of a fixed field, whose results a refused reading must keep.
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
  try {
    ReadFieldData(s, c);
  } catch (const Error& e) {
    if (std::string(e.what()).size() > kMaxMessageLength) return "a message longer than 600 characters";
    s.DataX = 3, s.DataY = 3, s.StepY = 1;  // the mirrored settings are the user's edits
    if (Results(s) != before) return std::string("a refused reading changed the results: ") + e.what();
    return {};
  } catch (const std::exception& e) {
    return std::string("an exception other than Error from ReadFieldData: ") + e.what();
  }

  const double n = s.DataX;
  const double points_x = s.PointsX, points_y = s.PointsY;
  if (!(points_x >= 1 && points_x <= n && points_y >= 1 && points_y <= n)) return "sampled counts outside the grid";
  if (points_x != std::floor((n - 1) / s.StepX) + 1) return "PointsX is not Int((DataX-1)/StepX)+1";
  for (int i = 1; i <= points_x; ++i) {
    for (int j = 1; j <= points_y; ++j) {
      if (!std::isfinite(s.ZData(i, j))) return "a sampled value that is not finite";
    }
  }
  if (!std::isfinite(s.ZMax) || !std::isfinite(s.ZMin) || !std::isfinite(s.LevelTop) || !std::isfinite(s.LevelBottom))
    return "extremes or levels that are not finite";

  // Drawing, as the figure mode draws; every check comes before the first picture is touched.
  Figures figures;
  bool checked = false;  // past the checks, an Error means the drawing broke
  try {
    ProjectGrid(s);
    const bool contours = c.chkDBTransformation == 0 || c.chkDBTransformation == 1;
    const double base_step = c.chkDBTransformation == 1 && c.chkNormalization == 1
                                 ? std::fabs(s.ContourInterval / s.LowerCutoff)
                                 : static_cast<double>(s.ContourInterval);
    const std::vector<double> multiples = figure_mode == 2 ? std::vector<double>{1, 2, 4} : std::vector<double>{1};
    bool draw_contours = contours;
    if (contours) {
      for (double k : multiples) {
        CheckContourStep(s, k * base_step);
        draw_contours &= ContourLevelCount(s, k * base_step) <= kMaxLevelsDrawn;
      }
    }
    const std::vector<double> heights = figure_mode == 2 ? std::vector<double>{1, 5, 10} : std::vector<double>{1};
    for (double k : heights) CheckHeightFactor(s, k, c.txtHeightFactor);
    checked = true;

    const std::string xy_path = Files().PathOf("field.xyb");
    std::remove(xy_path.c_str());
    std::optional<XYDataFile> xy;
    const bool writes = c.Check10 == 1 && figure_mode == 0;
    if (writes) {
      xy.emplace(xy_path);
      xy->WriteTextLine("xmin=" + s.AxisMinText);
      xy->WriteEmptyLine();
      xy->WriteEmptyLine();
      s.LineCount = 0;
    }
    XYDataFile* out = xy ? &*xy : nullptr;
    const double saved_height = s.HeightFactor;
    const auto wireframe = [&](int figure, double k) {
      s.FigureNumber = static_cast<int16_t>(figure);
      s.HeightFactor = k * saved_height;
      if (c.chkHiddenLine != 1) ProjectGrid(s);
      if (c.chkHiddenLine != 0) ComputeVisibility(s);
      DrawWireframe(s, c, figures, out);
    };
    const auto contour = [&](int figure, double k) {
      if (!draw_contours) return;
      s.FigureNumber = static_cast<int16_t>(figure);
      s.ContourStep = k * base_step;
      DrawContours(s, c, figures, out);
    };
    if (figure_mode == 0) {
      contour(1, 1);
      const std::size_t map_end = figures.SingleFig.picture_view(1).segments().size();
      wireframe(1, 1);
      if (draw_contours) {
        const std::string problem = CheckMapInFrame(figures.SingleFig.picture_view(1).segments(), 0, map_end);
        if (!problem.empty()) return problem;
      }
    } else if (figure_mode == 1) {
      contour(1, 1);
      wireframe(1, 1);
      if (draw_contours) {
        const auto& map = figures.DoubleFigs.picture_view(2).segments();
        const std::string problem = CheckMapInFrame(map, 0, map.size());
        if (!problem.empty()) return problem;
      }
    } else {
      for (int f = 1; f <= 3; ++f) wireframe(f, heights[static_cast<std::size_t>(f - 1)]);
      for (int f = 4; f <= 6; ++f) contour(f, multiples[static_cast<std::size_t>(f - 4)]);
    }
    s.HeightFactor = saved_height;
    if (xy) {
      xy->Close();
      const std::string problem = CheckXYFile(xy_path, s.LineCount);
      if (!problem.empty()) return problem;
    }
  } catch (const Error& e) {
    if (checked) return std::string("the drawing failed after the checks: ") + e.what();
    if (std::string(e.what()).size() > kMaxMessageLength) return "a message longer than 600 characters";
    return {};
  } catch (const std::exception& e) {
    return std::string("an exception other than Error while drawing: ") + e.what();
  }
  return CheckPictures(figures);
}

}  // namespace qbem::fuzz
