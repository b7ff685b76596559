// The Overview command: one run from the main window's settings to the pictures and export files.
//
// Order of a run (both modes, every figure mode):
//   1. settings check: grid size and step as the session holds them, so the remainders below
//      never divide by a step that rounds to 0 (after New, or 0.5 typed into the step box);
//   2. RemainderX/RemainderY = (Data - 1) Mod Step from the values on entry, where Mod rounds both
//      operands half to even first and keeps the sign of the dividend; hourglass pointer;
//   3. ReadFieldData; only then BisectionSteps = 1 and the remainders go into the session, so a
//      failed read leaves it as the last good run left it; ProjectGrid;
//   4. every contour step and height factor the figure mode will use and the export names are
//      checked, and the first export file is created, before a picture is cleared, so a refused
//      run leaves the last pictures and files as they were;
//   5. the figure mode: one figure (map above, wireframe below, one ".xyb"), two figures
//      (wireframe left, map right; ".xy" or ".xyc", then ".xya"), six figures (height factor
//      x1/x5/x10, contour step x1/x2/x4, nothing written);
//   6. default pointer; the labels of both the one- and the two-figure window.
//
// Export files exist only in the exporting mode with "Write" checked, one at a time: each XY data
// file is created under a temporary name, gets its three header lines, receives the segment
// records of the drawing, and is renamed into place before its parameter file is written. A
// failure anywhere stops the run with one Error naming the file and the reason; the pointer and
// HeightFactor are restored and no half-written file replaces a complete one.

#include "overview/overview.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "contour/contour.h"
#include "core/box_path.h"
#include "core/error.h"
#include "export/gnuplot_script.h"
#include "core/number.h"
#include "export/code_page.h"
#include "export/graphp.h"
#include "export/xy_data_file.h"
#include "fielddata/read_field_data.h"
#include "view3d/projection.h"
#include "view3d/visibility.h"
#include "view3d/wireframe.h"

namespace qbem {

std::ostream& operator<<(std::ostream& os, OverviewMode mode) {
  switch (mode) {
    case OverviewMode::kExporting:
      return os << "exporting";
    case OverviewMode::kDisplay:
      return os << "display";
  }
  return os << "OverviewMode(" << static_cast<int>(mode) << ")";
}

namespace {

// Mod of whole numbers: both operands rounded half to even, the sign of the dividend kept.
double Mod(double dividend, double divisor) {
  return std::fmod(RoundHalfEven(dividend), RoundHalfEven(divisor));
}

std::string Setting(double value) {
  std::string text(1, '"');
  text += NumberToText(value);
  text += '"';
  return text;
}

// A box's value in a message: "is empty", "is "61"" where the text is the value's own form, and
// ""abc" reads as 0" where the text only reads as a number, so the user sees what was typed and
// what the run took from it. A value that did not come from the box's text (a parameter file's
// field) is quoted as the value.
std::string BoxValue(const std::string& text, const Number& value) {
  if (value.empty()) return "is empty";
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return static_cast<double>(value) == 0 ? "is empty" : "is " + Setting(value);
  const std::string typed = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  const double read = TextToNumber(text);
  if (!(read == static_cast<double>(value)) || typed == NumberToText(value)) return "is " + Setting(value);
  return "\"" + typed + "\" reads as " + NumberToText(value);
}

// The grid size and the step that the remainders divide by, as the session holds them. Without a
// field data file the grid size is empty too: the user is asked for the file first.
void CheckGridAndStep(const Session& s, const Controls& c) {
  if (c.txtInputFileName.find_first_not_of(" \t") == std::string::npos) {
    throw Error("No field data file is chosen: choose one with Find File Name (Ctrl+U), or type its path into "
                "the box \"Input File Name (*.ex etc.)\"");
  }
  const double points = s.DataX;
  if (!(points >= 1 && points <= 32767)) {
    throw Error("The grid size (Data X,Y) " + BoxValue(c.txtDataXY, s.DataX) +
                ": it must be a number of points from 1 to 32767");
  }
  const double step = s.StepY;
  if (!(step >= 1 && step <= 32767) || s.StepX < 1) {
    std::string what = BoxValue(c.txtStepXY, s.StepY);
    if (std::isfinite(step) && step > 0 && RoundHalfEven(step) == 0) what += ", which rounds to 0";
    throw Error("The step (Step X,Y) " + what + ": it must be at least 1 and at most 32767");
  }
}

// ---- contour steps ----------------------------------------------------------------------------

// The base step of the contour map from the two check boxes; nullopt when the map is not drawn
// (a DB-Transformation state other than 0 or 1).
std::optional<double> BaseContourStep(const Session& s, const Controls& c) {
  if (c.chkDBTransformation != 0 && c.chkDBTransformation != 1) return std::nullopt;
  if (c.chkDBTransformation == 1 && c.chkNormalization == 1) {
    return std::abs(s.ContourInterval / s.LowerCutoff);
  }
  return static_cast<double>(s.ContourInterval);
}

// The factors of the base step that the figure mode draws with.
std::vector<int> ContourFactors(FigureMode mode) {
  switch (mode) {
    case FigureMode::kOne:
    case FigureMode::kTwo:
      return {1};
    case FigureMode::kSix:
      return {1, 2, 4};
    case FigureMode::kNone:
      break;
  }
  return {};
}

// ---- export files -------------------------------------------------------------------------------

bool Writes(OverviewMode mode, const Controls& c, FigureMode figures) {
  return mode == OverviewMode::kExporting && c.Check10 == 1 &&
         (figures == FigureMode::kOne || figures == FigureMode::kTwo);
}

void CheckOutputStem(const std::string& stem) {
  if (stem.empty()) {
    throw Error("No output file name: \"Write\" is checked but the box Output File Name is empty");
  }
  if (stem.find_first_of("\r\n") != std::string::npos) {
    throw Error("The output file name \"" + stem + "\" holds a line break");
  }
}

// The legends are lines 2 and 3 of the ".xy" file; a line break in one (a parameter file may hold
// one inside a quoted text) would push the segment records off their lines.
void CheckLegends(const Session& s) {
  for (const auto& [legend, caption] : {std::pair{&s.LegendXLine, "X"}, std::pair{&s.LegendYLine, "Y"}}) {
    if (legend->find_first_of("\r\n") != std::string::npos) {
      throw Error(std::string("The legend ") + caption + " holds a line break, which the header of the XY data file "
                  "cannot hold: enter it on one line");
    }
  }
}

// The XY data file being written, if any, and the session fields that describe it.
class ExportFile {
 public:
  ExportFile(Session& s, bool writes, std::string stem, bool scripts)
      : s_(s), writes_(writes), scripts_(scripts), stem_(std::move(stem)) {}

  XYDataFile* get() { return xy_ ? &*xy_ : nullptr; }

  // Creates stem + suffix and writes its header: the axis range, then the legends (".xy") or two
  // empty lines. LineCount starts after the header. `shown` is the picture that shows what the
  // file holds, for its gnuplot script.
  void Open(const char* suffix, bool legends, FigureWindow& window, int picture) {
    if (!writes_) return;
    window_ = &window;
    picture_ = picture;
    suffix_ = suffix;
    map_lines_ = -1;
    s_.XYFilePath = stem_ + suffix;
    xy_.emplace(ResolveBoxPath(s_.XYFilePath, s_.BaseFolder));
    s_.AxisRangeLine = "xmin=" + s_.AxisMinText + "," + "xmax=" + s_.AxisMaxText + "," +
                       "ymin=" + s_.AxisMinText + "," + "ymax=" + s_.AxisMaxText;
    xy_->WriteTextLine(s_.AxisRangeLine);
    // The plotting program reads the legends in its own code page.
    xy_->WriteTextLine(legends ? ToCodePage932(s_.LegendXLine) : std::string());
    xy_->WriteTextLine(legends ? ToCodePage932(s_.LegendYLine) : std::string());
    s_.LineCount = 0;
  }

  // In a file of both, the contour map ends here and the wireframe follows.
  void MarkMapEnd() { map_lines_ = s_.LineCount; }

  // Renames the finished XY data file into place, then writes the parameter file naming it and
  // the gnuplot script beside it.
  void Close(const char* parameter_suffix) {
    if (!xy_) return;
    xy_->Close();
    xy_.reset();
    s_.PlotParamFilePath = stem_ + parameter_suffix;
    WriteGraphPParameters(s_);
    if (scripts_) WriteGnuplotScript(ResolveBoxPath(s_.XYFilePath, s_.BaseFolder), View(), Parts());
  }

 private:
  Session& s_;
  bool writes_;
  bool scripts_;
  std::string stem_;
  std::optional<XYDataFile> xy_;  // removed unfinished when the run fails
  FigureWindow* window_ = nullptr;
  int picture_ = 1;
  std::string suffix_;
  double map_lines_ = -1;  // LineCount where the contour map ended; -1 before MarkMapEnd

  GnuplotView View() const {
    const TwipRect& place = window_->picture_place(picture_);
    return GnuplotView{window_->picture(picture_).scale(), static_cast<double>(place.width),
                       static_cast<double>(place.height)};
  }
  // ".xyb": frame and map up to the mark, the wireframe after it; ".xyc": frame and map; ".xy":
  // the map alone (the contour-only file leaves the frame out); ".xya": the wireframe.
  XYFileParts Parts() const {
    const auto records = [](double lines) { return static_cast<std::size_t>(lines / 3); };
    XYFileParts parts;
    const std::size_t all = records(s_.LineCount);
    if (suffix_ == ".xya") {
      parts.wireframe = all;
      return parts;
    }
    const std::size_t map = suffix_ == ".xyb" && map_lines_ >= 0 ? records(map_lines_) : all;
    if (suffix_ != ".xy" && map >= 4) parts.frame = 4;
    parts.map = map - parts.frame;
    parts.wireframe = all - map;
    return parts;
  }
};

// ---- the run ------------------------------------------------------------------------------------

class Run {
 public:
  // base_step: the contour map's base step, or nullopt when no map is drawn.
  Run(Session& s, const Controls& c, Figures& f, OverviewHooks& hooks, int stages,
      std::optional<double> base_step)
      : base_step_(base_step), s_(s), c_(c), f_(f), hooks_(hooks), stages_(stages) {}

  void Stage() { hooks_.Progress(static_cast<double>(++done_) / stages_); }

  void ContourPass(int figure, int factor, XYDataFile* xy) {
    if (!base_step_) return;
    s_.FigureNumber = static_cast<int16_t>(figure);
    s_.ContourStep = factor * *base_step_;
    DrawContours(s_, c_, f_, xy);
    Stage();
  }

  // The projection (Hidden Line 0) or the visibility table (1) for the HeightFactor of the
  // moment, then the wireframe. Any other state of the box (a parameter file can restore one) asks
  // for neither, and no wireframe is drawn, as the contour map is not drawn for such a state of
  // the dB box.
  void WireframePass(int figure, XYDataFile* xy) {
    s_.FigureNumber = static_cast<int16_t>(figure);
    if (c_.chkHiddenLine == 0 || c_.chkHiddenLine == 1) {
      if (c_.chkHiddenLine == 1) {
        ComputeVisibility(s_, hooks_.WorkerThreads());
      } else {
        ProjectGrid(s_);
      }
      DrawWireframe(s_, c_, f_, xy);
    }
    Stage();
  }

  void SaveHeightFactor() {
    s_.SavedHeightFactor = s_.HeightFactor;
    height_saved_ = true;
  }
  void RestoreHeightFactor() {
    if (height_saved_) s_.HeightFactor = s_.SavedHeightFactor;
  }

 private:
  std::optional<double> base_step_;
  Session& s_;
  const Controls& c_;
  Figures& f_;
  OverviewHooks& hooks_;
  int stages_;
  int done_ = 0;
  bool height_saved_ = false;
};

// The two-figure wireframe: the exporting mode follows the Dimension choice ("3D View"), the
// display mode always shows both pictures.
bool TwoFigureWireframe(OverviewMode mode, const Controls& c) {
  return mode == OverviewMode::kDisplay || c.Option7;
}

// The multiples of HeightFactor that the wireframes of the figure mode are drawn with.
std::vector<double> HeightMultiples(FigureMode figures, OverviewMode mode, const Controls& c) {
  switch (figures) {
    case FigureMode::kOne:
      return {1};
    case FigureMode::kTwo:
      return TwoFigureWireframe(mode, c) ? std::vector<double>{1} : std::vector<double>{};
    case FigureMode::kSix:
      return {1, 5, 10};
    case FigureMode::kNone:
      break;
  }
  return {};
}

bool LargeGridScale(const Controls& c) {
  const double points = TextToNumber(c.txtDataXY);
  return points > 64 && points < 129;
}

void OneFigure(Session& s, const Controls& c, Figures& f, Run& run, ExportFile& out) {
  out.Open(".xyb", false, f.SingleFig, 1);  // first, so a place that takes no file leaves the picture as it was
  Picture& picture = f.SingleFig.picture(1);
  if (LargeGridScale(c)) picture.Scale(-100, -100, 100, 100);
  picture.Cls();
  run.ContourPass(1, 1, out.get());
  out.MarkMapEnd();
  run.SaveHeightFactor();
  run.WireframePass(1, out.get());
  s.HeightFactor = s.SavedHeightFactor;
  out.Close(".gpb");
  f.SingleFig.Show();
}

void TwoFigures(Session& s, const Controls& c, Figures& f, OverviewMode mode, Run& run, ExportFile& out) {
  const bool contour_only = c.Option8;  // "2D Contour"
  out.Open(contour_only ? ".xy" : ".xyc", contour_only, f.DoubleFigs, 2);  // before the pictures are touched
  for (int n = 1; n <= 2; ++n) {
    if (LargeGridScale(c)) f.DoubleFigs.picture(n).Scale(-100, -100, 100, 100);
  }
  f.DoubleFigs.picture(1).Cls();
  f.DoubleFigs.picture(2).Cls();
  run.ContourPass(1, 1, out.get());
  out.Close(".gpc");
  const bool wireframe = TwoFigureWireframe(mode, c);
  if (wireframe) {
    out.Open(".xya", false, f.DoubleFigs, 1);
    run.SaveHeightFactor();
    run.WireframePass(1, out.get());
    s.HeightFactor = s.SavedHeightFactor;
  }
  f.DoubleFigs.Show();
  out.Close(".gpa");
}

void SixFigures(Session& s, const Controls& c, Figures& f, Run& run) {
  for (int n = 1; n <= 6; ++n) {
    if (LargeGridScale(c)) f.SixFigs.picture(n).Scale(-100, -100, 100, 100);
  }
  for (int n = 1; n <= 6; ++n) f.SixFigs.picture(n).Cls();
  run.SaveHeightFactor();
  run.WireframePass(1, nullptr);
  s.HeightFactor = 5 * s.SavedHeightFactor;
  run.WireframePass(2, nullptr);
  s.HeightFactor = 10 * s.SavedHeightFactor;
  run.WireframePass(3, nullptr);
  run.ContourPass(4, 1, nullptr);
  run.ContourPass(5, 2, nullptr);
  run.ContourPass(6, 4, nullptr);
  s.HeightFactor = s.SavedHeightFactor;
  f.SixFigs.SetBusyPointer(false);
  f.SixFigs.Show();
}

// Reading, then one stage per contour pass and per wireframe pass the run will draw.
int StageCount(FigureMode figures, OverviewMode mode, const Controls& c, bool contours) {
  const int map = contours ? 1 : 0;
  switch (figures) {
    case FigureMode::kOne:
      return 1 + map + 1;
    case FigureMode::kTwo:
      return 1 + map + (TwoFigureWireframe(mode, c) ? 1 : 0);
    case FigureMode::kSix:
      return 1 + 3 * map + 3;
    case FigureMode::kNone:
      break;
  }
  return 1;
}

void FillLabels(const Session& s, const Controls& c, Figures& f) {
  f.SingleFig.SetLabel("Label1", c.txtInputFileName);
  f.SingleFig.SetLabel("Label3", NumberToLabelText(s.MaxI));
  f.SingleFig.SetLabel("Label5", NumberToLabelText(s.MaxJ));
  f.SingleFig.SetLabel("Label7", NumberToLabelText(s.ZMax));
  f.DoubleFigs.SetLabel("Label1", c.txtInputFileName);
  f.DoubleFigs.SetLabel("Label2", NumberToLabelText(s.MaxI));
  f.DoubleFigs.SetLabel("Label3", NumberToLabelText(s.MaxJ));
  f.DoubleFigs.SetLabel("Label6", NumberToLabelText(s.ZMax));
}

}  // namespace

std::string OverviewNotice(const Session& session, const Controls& controls) {
  const Session& s = session;
  const Controls& c = controls;
  if (SelectedFigureMode(c) == FigureMode::kNone) {
    return "Nothing was drawn: no option of the frame \"Drawing\" is selected (the parameter file cleared "
           "them); choose 1 Figure, 2 Figures or 6 Figures";
  }
  std::vector<std::string> notes;
  if (c.chkHiddenLine != 0 && c.chkHiddenLine != 1) {
    notes.push_back("\"Hidden Line\" is grayed, so no wireframe was drawn; click it to draw one");
  }
  const std::optional<double> base_step = BaseContourStep(s, c);
  if (!base_step) {
    notes.push_back("\"DB-Transformation\" is grayed, so no contour map was drawn; click it to draw one");
  } else if (std::isfinite(*base_step) && *base_step != 0 && ContourLevelCount(s, *base_step) == 0) {
    if (s.ContourInterval < 0) {
      notes.push_back("The contour interval " + NumberToText(s.ContourInterval) +
                      " is negative: the contour map shows its frame only, without contour lines; enter an "
                      "interval above 0");
    } else if (s.ZMax == s.ZMin) {
      notes.push_back("The field is constant (every value is " + NumberToText(s.ZMax) +
                      "): the contour map shows its frame only, without contour lines");
    } else {
      notes.push_back("No contour level lies within the field's values: the contour map shows its frame only");
    }
  }
  std::string notice;
  for (const std::string& note : notes) notice += (notice.empty() ? "" : ". ") + note;
  return notice;
}

void Overview(Session& session, const Controls& controls, Figures& figures, OverviewMode mode,
              OverviewHooks* hooks) {
  Session& s = session;
  const Controls& c = controls;
  OverviewHooks no_hooks;
  OverviewHooks& h = hooks ? *hooks : no_hooks;

  CheckGridAndStep(s, c);
  const double remainder_x = Mod(s.DataX - 1, s.StepX);
  const int16_t remainder_y = ToInt16(Mod(s.DataY - 1, s.StepY), "The remainder of the grid");
  const FigureMode figure_mode = SelectedFigureMode(c);
  const bool writes = Writes(mode, c, figure_mode);
  if (writes) CheckOutputStem(c.txtOutputFileName);
  if (writes && figure_mode == FigureMode::kTwo && c.Option8) CheckLegends(s);

  h.SetBusyPointer(true);
  std::optional<Run> run;
  try {
    ReadFieldData(s, c);
    s.BisectionSteps = 1;
    s.RemainderX = remainder_x;
    s.RemainderY = remainder_y;
    ProjectGrid(s);

    const std::optional<double> base_step = BaseContourStep(s, c);
    if (base_step) {
      for (int factor : ContourFactors(figure_mode)) CheckContourStep(s, factor * *base_step);
    }
    for (double multiple : HeightMultiples(figure_mode, mode, c)) CheckHeightFactor(s, multiple, c.txtHeightFactor);
    run.emplace(s, c, figures, h, StageCount(figure_mode, mode, c, base_step.has_value()), base_step);
    run->Stage();

    ExportFile out(s, writes, c.txtOutputFileName, h.WritesGnuplotScripts());
    switch (figure_mode) {
      case FigureMode::kOne:
        OneFigure(s, c, figures, *run, out);
        break;
      case FigureMode::kTwo:
        TwoFigures(s, c, figures, mode, *run, out);
        break;
      case FigureMode::kSix:
        SixFigures(s, c, figures, *run);
        break;
      case FigureMode::kNone:
        break;
    }
  } catch (...) {
    if (run) run->RestoreHeightFactor();
    h.SetBusyPointer(false);
    throw;
  }
  h.SetBusyPointer(false);
  FillLabels(s, c, figures);
}

}  // namespace qbem
