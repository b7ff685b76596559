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
//   5. the steps of the run plan (overview/run_plan.h) for the figure mode: one figure (map above,
//      wireframe below, one ".xyb"), two figures (wireframe left, map right; ".xy" or ".xyc", then
//      ".xya"), six figures (height factor x1/x5/x10, contour step x1/x2/x4, nothing written);
//   6. default pointer; the labels of both the one- and the two-figure window.
//
// The stages draw into pictures of the run's own (RunPictures), each starting from the scale its
// window's picture holds (or the window's load scale when it is not loaded); only when the run
// completes do they go into the windows, which are then shown, and the labels get their values.
// A run that fails or is refused thus leaves every window as the last good run left it.
//
// Export files exist only in the exporting mode with "Write" checked. The output stem is locked for
// the whole export; each XY data file and its parameter file are created under temporaries, the
// XY data file gets its three header lines and the segment records of the drawing, its parameter
// file follows, and only when every file of the run is complete and on the disk do they go into
// place, each XY data file before its parameter file (".xyb", ".gpb"; ".xyc" or ".xy", ".gpc",
// ".xya", ".gpa"). A failure anywhere stops the run with one Error naming the file and the
// reason; the pointer and HeightFactor are restored and every old file stays as it was.

#include "overview/overview.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "contour/contour.h"
#include "core/box_path.h"
#include "core/error.h"
#include "core/kept_threads.h"
#include "core/number.h"
#include "export/code_page.h"
#include "export/gnuplot_script.h"
#include "export/graphp.h"
#include "export/xy_data_file.h"
#include "fielddata/memory_check.h"
#include "fielddata/read_field_data.h"
#include "io/atomic_file.h"
#include "io/stem_lock.h"
#include "overview/export_file.h"
#include "overview/map_description.h"
#include "view3d/projection.h"
#include "view3d/visibility.h"
#include "view3d/wireframe.h"

namespace qbem {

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
  if (first == std::string::npos)
    return static_cast<double>(value) == 0 ? "is empty" : "is " + Setting(value);
  const std::string typed = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  const double read = TextToNumber(text);
  if (!(read == static_cast<double>(value)) || typed == NumberToText(value)) return "is " + Setting(value);
  return "\"" + typed + "\" reads as " + NumberToText(value);
}

// The grid size and the step that the remainders divide by, as the session holds them. Without a
// field data file the grid size is empty too: the user is asked for the file first.
void CheckGridAndStep(const Session& s, const Controls& c) {
  if (c.txtInputFileName.find_first_not_of(" \t") == std::string::npos) {
    throw Error(
        "No field data file is chosen: choose one with Find File Name (Ctrl+U), or type its path into "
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

// ---- export files -------------------------------------------------------------------------------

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
      throw Error(std::string("The legend ") + caption +
                  " holds a line break, which the header of the XY data file "
                  "cannot hold: enter it on one line");
    }
  }
}

// ---- pictures of the run -------------------------------------------------------------------------

// The pictures one run draws into, put into the figure windows by Commit. A picture starts with
// the scale its window's picture has and no segments: a run clears every picture it draws into.
class RunPictures final : public PictureTargets {
 public:
  explicit RunPictures(Figures& figures) : figures_(figures) {}

  Picture& Get(FigureWindow& window, int n) {
    auto [it, fresh] = drawn_.try_emplace(std::pair{&window, n});
    if (fresh) {
      const UserScale& scale = window.loaded() ? window.PeekPicture(n).scale() : window.load_scale();
      it->second.Scale(scale.left, scale.top, scale.right, scale.bottom);
    }
    return it->second;
  }
  Picture& WireframePicture(FigureMode mode, int figure_number) override {
    const Figures::Slot slot = figures_.WireframeSlot(mode, figure_number);
    return Get(*slot.window, slot.picture);
  }
  Picture& ContourPicture(FigureMode mode, int figure_number) override {
    const Figures::Slot slot = figures_.ContourSlot(mode, figure_number);
    return Get(*slot.window, slot.picture);
  }

  // Puts every picture drawn into its window (loading the window first if needed).
  void Commit() {
    for (auto& [slot, picture] : drawn_) slot.first->LoadPicture(slot.second).TakeFrom(picture);
    drawn_.clear();
  }

 private:
  Figures& figures_;
  std::map<std::pair<FigureWindow*, int>, Picture> drawn_;
};

// ---- keeping the field read ---------------------------------------------------------------------

// What the field held in the session depends on: the file with its size and modification time,
// and every box, check box and option the reading takes besides the view angles. Empty when the
// file cannot be looked at (the read then says why). The phase follows it (PhaseKey): a field
// held at another phase of the same read is derived again from its kept phasor.
std::string FieldReadKey(const Session& s, const Controls& c) {
  std::error_code error;
  const std::filesystem::path path(ResolveBoxPath(c.txtInputFileName, s.BaseFolder));
  const auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return {};
  std::string key = path.string();
  for (const std::string* text :
       {&c.txtDataXY, &c.txtStepXY, &c.txtLowerCutoff, &c.txtHeightFactor, &c.txtContour}) {
    key += '\n';
    key += *text;
  }
  key += '\n' + std::to_string(size) + ' ' + std::to_string(time.time_since_epoch().count());
  key += ' ' + NumberToText(s.Normalization) + ' ' + NumberToText(s.DBTransformation);
  for (bool option : {c.Option3, c.Option4, c.Option5, c.Option6}) key += option ? '1' : '0';
  return key;
}

// The field of the last read, with the view angles of the boxes: what ReadFieldData would leave
// for an unchanged file and unchanged reading settings. False when an angle is not a finite number,
// so that the read runs and says so.
constexpr char kPhaseMark[] = "\nphase ";
constexpr char kPhaseAngleMark[] = "\nquantity: phase angle";
std::string PhaseKey(const FieldView& view) {
  return kPhaseMark + NumberToText(FoldedPhase(view.phase_degrees));
}

bool KeepField(Session& s, const Controls& c) {
  const double azimuthal = TextToNumber(c.txtAzimuthal), elevation = TextToNumber(c.txtElevation);
  if (!std::isfinite(azimuthal) || !std::isfinite(elevation)) return false;
  s.Azimuthal = azimuthal;
  s.Elevation = elevation;
  return true;
}

// ---- the run ------------------------------------------------------------------------------------

// What a stage says of its progress, as a share of the whole run: the stages before it are done,
// and the run's hooks hear (done + fraction) / stages. A throw of the hooks (a Cancel) goes through
// the stage, which ends as on any failure.
constexpr double kWithinStage = 0.99;
class ShareOfRun final : public StageProgress {
 public:
  ShareOfRun(OverviewHooks& hooks, int stages) : hooks_(hooks), stages_(std::max(stages, 1)) {}
  void Begin(int done) { done_ = done; }
  void Advance(double fraction) override {
    // Short of the stage's end, which the run itself reports once the stage is done.
    hooks_.ProgressWithinStage((done_ + std::clamp(fraction, 0.0, kWithinStage)) / stages_);
  }

 private:
  OverviewHooks& hooks_;
  int stages_;
  int done_ = 0;
};

// A part [from, to] of a stage: the visibility test, the drawing and the writing out of one wireframe.
class PartOfStage final : public StageProgress {
 public:
  PartOfStage(StageProgress& stage, double from, double to) : stage_(stage), from_(from), to_(to) {}
  void Advance(double fraction) override { stage_.Advance(from_ + fraction * (to_ - from_)); }

 private:
  StageProgress& stage_;
  double from_, to_;
};
// The visibility test takes most of a Hidden Line wireframe's time; its drawing the rest. A
// wireframe whose XY data file is finished at the file's close ends its stage only there: the
// writing of its records, which goes on behind the drawing, takes the last part of the stage.
constexpr double kVisibilityShare = 0.7;
constexpr double kWritingShare = 0.3;

class Run {
 public:
  // mode: the plan's figure mode; base_step: the contour map's base step, or nullopt when no map
  // is drawn.
  Run(Session& s, const Controls& c, RunPictures& f, OverviewHooks& hooks, FigureMode mode, int stages,
      std::optional<double> base_step)
      : base_step_(base_step), mode_(mode), s_(s), c_(c), f_(f), hooks_(hooks), stages_(stages) {}

  void Stage() {
    hooks_.Progress(static_cast<double>(++done_) / stages_);
    share_.Begin(done_);
  }

  // xy: the open XY data file, or null; frame_written: whether it takes the map's frame.
  void ContourPass(int figure, double factor, XYDataFile* xy, bool frame_written) {
    if (!base_step_) return;
    s_.FigureNumber = static_cast<int16_t>(figure);
    s_.ContourStep = factor * *base_step_;
    Picture& picture = f_.ContourPicture(mode_, figure);
    const std::size_t first_segment = picture.lines().size();
    // What the figure windows' view options need of the map; nothing of it is drawn or written.
    const bool describe = hooks_.DescribesMaps();
    std::vector<ContourPiece> pieces;
    const qbem::ContourPass pass{mode_, figure, s_.ContourStep, xy, frame_written};
    const ViewTransform view(s_, s_.HeightFactor);
    DrawContours(s_, s_, view, pass, f_, s_.LineCount, describe ? &pieces : nullptr, &share_);
    if (describe) {
      if (!map_field_) map_field_ = ShareMapField(s_);
      DescribeMap(s_, s_, view, pass, c_, map_field_, picture, first_segment, std::move(pieces));
    }
    Stage();
  }

  // The projection (Hidden Line 0) or the visibility table (1) for the HeightFactor of the
  // moment, then the wireframe. Any other state of the box (a parameter file can restore one) asks
  // for neither, and no wireframe is drawn, as the contour map is not drawn for such a state of
  // the dB box.
  // `written`: the open XY data file, or null (the plan opens one only when it writes, which Write
  // checked asks for). `written_at_close`: that file is finished at its close in this run, and the
  // pass's stage ends there (WritingOut, EndWritingOut).
  void WireframePass(int figure, XYDataFile* written, bool written_at_close) {
    s_.FigureNumber = static_cast<int16_t>(figure);
    std::shared_ptr<const SightlineSearch> search;                  // the visibility test's, for the drawing
    const double drawn = written_at_close ? 1 - kWritingShare : 1;  // where the drawing ends
    if (c_.chkHiddenLine == 0 || c_.chkHiddenLine == 1) {
      const bool hidden_line = c_.chkHiddenLine == 1;
      if (hidden_line) {
        ReleaseLargeProjection();
        PartOfStage testing(share_, 0, kVisibilityShare * drawn);
        ComputeVisibility(s_, s_, ViewTransform(s_, s_.HeightFactor), s_.VisibilityTable,
                          hooks_.WorkerThreads(), search, &testing);
      } else {
        ProjectGrid(s_);
      }
      // The XY data file's later writing shares the run's copy of the field rather than reading
      // the session's, which the caller may change before the file is finished.
      if (written != nullptr && !map_field_) map_field_ = ShareMapField(s_);
      PartOfStage drawing(share_, hidden_line ? kVisibilityShare * drawn : 0, drawn);
      qbem::WireframePass pass{
          mode_,        figure,     written, hidden_line, s_.BisectionSteps, hooks_.WorkerThreads(),
          search.get(), map_field_, &drawing};
      if (describe_wireframes_) {
        pass.line_heights = &line_heights_;
        pass.piece_lines = &piece_lines_;
      }
      DrawWireframe(s_, s_, s_, ViewTransform(s_, s_.HeightFactor), pass, f_, s_.LineCount);
      if (describe_wireframes_) DescribeDrawnWireframe(figure);
    }
    if (written_at_close) {
      writing_out_.emplace(share_, 1 - kWritingShare, 1);
      return;
    }
    Stage();
  }

  // The part of the stage that the close of the XY data file waits for, or null when the stage
  // ended with its drawing; then the end of that stage.
  StageProgress* WritingOut() { return writing_out_ ? &*writing_out_ : nullptr; }
  void EndWritingOut() {
    if (!writing_out_) return;
    writing_out_.reset();
    Stage();
  }

  // What the figure windows' colours by height need of the wireframe just drawn: the heights of
  // its grid points (the run's shared field) and of its clipped pieces; nothing of it is drawn or
  // written.
  void DescribeDrawnWireframe(int figure) {
    std::vector<float> heights = std::exchange(line_heights_, {});
    std::vector<uint32_t> lines = std::exchange(piece_lines_, {});
    Picture& picture = f_.WireframePicture(mode_, figure);
    if (picture.point_grid_count() == 0) return;
    if (!map_field_) map_field_ = ShareMapField(s_);
    const std::size_t first_line = picture.lines().size() - heights.size();
    DescribeWireframe(s_, s_, c_, map_field_, base_step_.value_or(0), picture,
                      static_cast<uint32_t>(picture.point_grid_count() - 1), first_line, std::move(heights),
                      std::move(lines));
  }

  // With Hidden Line the wireframe is drawn from the grid, ZData and the visibility table: no
  // later step reads the projection of every point, which a 3201 x 3201 grid would keep at
  // 164 MB through the visibility test and the drawing. A smaller projection stays: a view being
  // turned would otherwise allocate it afresh, page by page, at every frame.
  void ReleaseLargeProjection() {
    constexpr double kKeptProjectionBytes = 64 << 20;
    const auto bytes = [](const Grid2D<double>& g) {
      return g.allocated() ? double(g.upper_i() + 1) * double(g.stride()) * sizeof(double) : 0.0;
    };
    if (bytes(s_.ProjectedX) + bytes(s_.ProjectedY) <= kKeptProjectionBytes) return;
    s_.ProjectedX.Release();
    s_.ProjectedY.Release();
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
  FigureMode mode_;
  std::shared_ptr<const MapField> map_field_;  // the run's field, shared by its maps and wireframes
  Session& s_;
  const Controls& c_;
  RunPictures& f_;
  OverviewHooks& hooks_;
  int stages_;
  int done_ = 0;
  ShareOfRun share_{hooks_, stages_};  // after hooks_ and stages_, which it reads
  bool height_saved_ = false;
  bool describe_wireframes_ = hooks_.DescribesWireframes();  // after hooks_, which it reads
  std::vector<float> line_heights_;                          // of the wireframe being drawn
  std::vector<uint32_t> piece_lines_;                        // the grid lines of its clipped pieces
  std::optional<PartOfStage> writing_out_;                   // the writing a close waits for
};

bool LargeGridScale(const Controls& c) {
  const double points = TextToNumber(c.txtDataXY);
  return points > 64 && points < 129;
}

FigureWindow* WindowOf(Figures& f, FigureMode figures) {
  return figures == FigureMode::kNone ? nullptr : &f.Window(figures);
}

// How the picture that shows an XY data file's drawing maps plot coordinates, for its gnuplot script.
GnuplotView ScriptView(FigureWindow& window, RunPictures& pictures, int n) {
  const TwipRect& place = window.picture_place(n);
  const Picture& picture = pictures.Get(window, n);
  GnuplotView view{picture.scale(), static_cast<double>(place.width), static_cast<double>(place.height), {}};
  // The extent of the finite segments, as the window fits the drawing by it.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  picture.VisitSegments([&](const Segment& seg, std::size_t) {
    if (!(std::isfinite(seg.x1) && std::isfinite(seg.y1) && std::isfinite(seg.x2) && std::isfinite(seg.y2)))
      return;
    left = std::min({left, double{seg.x1}, double{seg.x2}});
    right = std::max({right, double{seg.x1}, double{seg.x2}});
    top = std::min({top, double{seg.y1}, double{seg.y2}});
    bottom = std::max({bottom, double{seg.y1}, double{seg.y2}});
  });
  if (left <= right) view.drawing = UserScale{left, top, right, bottom};
  const std::vector<Segment>& lines = picture.lines();
  if (lines.size() >= 4) view.frame.assign(lines.begin(), lines.begin() + 4);
  return view;
}

// The steps of the plan, in order, and the export files put into place; with `commit_later` the
// last XY data file's finishing and the commit are left to the caller (ExportsInFlight).
void RunSteps(const RunPlan& plan, Session& s, const Controls& c, Figures& f, RunPictures& p, Run& run,
              ExportFile& out, bool commit_later) {
  FigureWindow* window = WindowOf(f, plan.figures);
  for (auto it = plan.steps.begin(); it != plan.steps.end(); ++it) {
    const RunStep& step = *it;
    switch (step.kind) {
      case StepKind::kOpenFile: {
        // The parameter file is the one the next close step names.
        const auto close = std::find_if(
            it, plan.steps.end(), [](const RunStep& later) { return later.kind == StepKind::kCloseFile; });
        out.Open(step, close != plan.steps.end() ? close->suffix : std::string_view());
        break;
      }
      case StepKind::kPreparePictures:
        for (int n = 1; n <= window->picture_count(); ++n) {
          if (LargeGridScale(c)) p.Get(*window, n).Scale(-100, -100, 100, 100);
        }
        for (int n = 1; n <= window->picture_count(); ++n) p.Get(*window, n).Cls();
        break;
      case StepKind::kContour: {
        // The script of the file draws each level in the colour the pass gives it in the picture.
        Picture* map =
            out.get() && out.WritesScripts() ? &p.ContourPicture(plan.figures, step.figure) : nullptr;
        const std::size_t first_line = map ? map->lines().size() : 0;
        run.ContourPass(step.figure, step.factor, out.get(), out.FrameWritten());
        out.ContourDone(map, first_line);
        break;
      }
      case StepKind::kSaveHeight:
        run.SaveHeightFactor();
        break;
      case StepKind::kWireframe: {
        if (step.factor != 1) s.HeightFactor = step.factor * s.SavedHeightFactor;
        // The file open now is finished at its close unless it is the last one and the caller
        // finishes it after the run.
        const bool last_file = std::none_of(
            it + 1, plan.steps.end(), [](const RunStep& later) { return later.kind == StepKind::kOpenFile; });
        run.WireframePass(step.figure, out.get(), out.get() != nullptr && !(commit_later && last_file));
        break;
      }
      case StepKind::kRestoreHeight:
        s.HeightFactor = s.SavedHeightFactor;
        break;
      case StepKind::kCloseFile: {
        const bool last = std::none_of(
            it + 1, plan.steps.end(), [](const RunStep& later) { return later.kind == StepKind::kOpenFile; });
        out.Close(out.WritesScripts() ? ScriptView(*window, p, out.ShownPicture()) : GnuplotView{},
                  !(commit_later && last), run.WritingOut());
        run.EndWritingOut();
        break;
      }
    }
  }
  if (!commit_later) out.Commit();
}

// The labels of the one- and two-figure windows name the file and the extremes of the pictures
// they show, so only the window the run drew into gets the run's: a one-figure run leaves the
// two-figure window's labels with the pictures they were filled with. Both windows are loaded
// after every run all the same, as they always were.
void FillLabels(const Session& s, const Controls& c, Figures& f, FigureMode drawn) {
  f.SingleFig.EnsureLoaded();
  f.DoubleFigs.EnsureLoaded();
  if (drawn == FigureMode::kOne) {
    f.SingleFig.SetLabel("Label1", c.txtInputFileName);
    f.SingleFig.SetLabel("Label3", NumberToLabelText(s.MaxI));
    f.SingleFig.SetLabel("Label5", NumberToLabelText(s.MaxJ));
    f.SingleFig.SetLabel("Label7", NumberToLabelText(s.ZMax));
  } else if (drawn == FigureMode::kTwo) {
    f.DoubleFigs.SetLabel("Label1", c.txtInputFileName);
    f.DoubleFigs.SetLabel("Label2", NumberToLabelText(s.MaxI));
    f.DoubleFigs.SetLabel("Label3", NumberToLabelText(s.MaxJ));
    f.DoubleFigs.SetLabel("Label6", NumberToLabelText(s.ZMax));
  }
}

}  // namespace

void CheckRunSettings(const Session& s, const Controls& c, const RunPlan& plan) {
  CheckGridAndStep(s, c);
  if (!plan.writes) return;
  CheckOutputStem(c.txtOutputFileName);
  for (const RunStep& step : plan.steps) {
    if (step.kind == StepKind::kOpenFile && step.legends) CheckLegends(s);
  }
}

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
    } else if (static_cast<double>(s.ZMax) == s.ZMin) {
      notes.push_back("The field is constant (every value is " + NumberToText(s.ZMax) +
                      "): the contour map shows its frame only, without contour lines");
    } else {
      notes.push_back(
          "No contour level lies within the field's values: the contour map shows its frame only");
    }
  }
  // The legends go into the XY data file in the plotting program's code page; what it lacks is
  // written as "?", and the user is told which characters, the file still written.
  const RunPlan plan = PlanRun(c, OverviewMode::kExporting);
  const bool legends_written =
      plan.writes && std::any_of(plan.steps.begin(), plan.steps.end(), [](const RunStep& step) {
        return step.kind == StepKind::kOpenFile && step.legends;
      });
  if (legends_written) {
    for (const auto& [legend, caption] : {std::pair{&s.LegendXLine, "X"}, std::pair{&s.LegendYLine, "Y"}}) {
      if (const std::string lacks = CodePage932Lacks(*legend); !lacks.empty()) {
        notes.push_back(std::string("The legend ") + caption + " \"" + *legend + "\" holds \"" + lacks +
                        "\", which the XY data file's code page lacks: written there as \"?\"");
      }
    }
  }
  std::string notice;
  for (const std::string& note : notes) notice += (notice.empty() ? "" : ". ") + note;
  return notice;
}

// ---- export files finished while the caller goes on --------------------------------------------

struct ExportsInFlight::State {
  std::unique_ptr<ExportFile> files;
  KeptThreads::Task commit;
  std::exception_ptr failure;
  bool waited = false;
};

ExportsInFlight::ExportsInFlight() = default;
ExportsInFlight::ExportsInFlight(ExportsInFlight&&) noexcept = default;
ExportsInFlight& ExportsInFlight::operator=(ExportsInFlight&&) noexcept = default;

ExportsInFlight::~ExportsInFlight() = default;  // the commit's Task waits for it

void ExportsInFlight::Wait() {
  if (!state_ || state_->waited) return;
  state_->waited = true;
  if (state_->commit.valid()) state_->commit.Wait();
  state_->files.reset();  // the lock on the output stem ends here
  if (state_->failure) std::rethrow_exception(state_->failure);
}

namespace {

void RunOverview(Session& session, const Controls& controls, Figures& figures, OverviewMode mode,
                 OverviewHooks* hooks, ExportsInFlight::State* later) {
  Session& s = session;
  const Controls& c = controls;
  OverviewHooks no_hooks;
  OverviewHooks& h = hooks ? *hooks : no_hooks;

  const RunPlan plan = PlanRun(c, mode);
  CheckRunSettings(s, c, plan);
  const double remainder_x = Mod(s.DataX - 1, s.StepX);
  const int16_t remainder_y = ToInt16(Mod(s.DataY - 1, s.StepY), "The remainder of the grid");

  h.SetBusyPointer(true);
  RunPictures pictures(figures);
  std::optional<Run> run;
  try {
    const FieldView view = h.FieldViewOfRun();
    // The phase angle is another quantity: a field of it is never derived from a kept phasor.
    std::string read_key = FieldReadKey(s, c);
    if (view.phase_angle && !read_key.empty()) read_key += kPhaseAngleMark;
    // ... nor does it depend on the phase that "Real part" shows.
    const std::string field_key = read_key.empty() || view.phase_angle ? read_key : read_key + PhaseKey(view);
    bool keep = h.ReuseReadField() && !field_key.empty() && field_key == s.FieldReadKey && KeepField(s, c);
    // The same read at another phase: derived from the phasor the last read kept, when it kept one.
    if (!keep && h.ReuseReadField() && !read_key.empty() &&
        s.FieldReadKey.starts_with(read_key + kPhaseMark) && KeepField(s, c) && DeriveAtPhase(s, c, view)) {
      s.FieldReadKey = field_key;
      keep = true;
    }
    if (!keep) {
      s.FieldReadKey.clear();
      ShareOfRun reading(h, plan.StageCount());
      ReadFieldData(s, c, view, &reading, h.ReuseReadField(), h.OutputsAfterRun());
      s.FieldReadKey = field_key;
    }
    s.BisectionSteps = 1;
    s.RemainderX = remainder_x;
    s.RemainderY = remainder_y;
    ProjectGrid(s);

    const std::optional<double> base_step = BaseContourStep(s, c);
    if (base_step) {
      for (double factor : plan.ContourFactors()) CheckContourStep(s, factor * *base_step);
    }
    for (double multiple : plan.HeightMultiples()) CheckHeightFactor(s, multiple, c.txtHeightFactor);
    run.emplace(s, c, pictures, h, plan.figures, plan.StageCount(), base_step);
    run->Stage();

    auto out = std::make_unique<ExportFile>(s, plan.writes, c.txtOutputFileName, h);
    RunSteps(plan, s, c, figures, pictures, *run, *out, later != nullptr);
    if (later) {
      later->files = std::move(out);
      ExportFile* files = later->files.get();
      std::exception_ptr* failure = &later->failure;
      try {
        later->commit = KeptThreads::Shared().Start([files, failure] {
          try {
            files->Commit();
          } catch (...) {
            *failure = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        files->Commit();  // no thread to be had: here and now
      }
    }
  } catch (...) {
    if (run) run->RestoreHeightFactor();
    h.SetBusyPointer(false);
    try {
      throw;
    } catch (const std::bad_alloc&) {
      // What the checks before the read could not foresee (other programs took the memory since):
      // still a message of the system's own, never the bare name of the exception.
      throw Error(RunMemoryFailure(c.txtInputFileName));
    }
  }
  h.SetBusyPointer(false);
  pictures.Commit();
  if (FigureWindow* window = WindowOf(figures, plan.figures)) {
    if (plan.figures == FigureMode::kSix) window->SetBusyPointer(false);
    window->SetPicturesStem(c.txtOutputFileName);
    window->Show();
  }
  FillLabels(s, c, figures, plan.figures);
}

}  // namespace

void Overview(Session& session, const Controls& controls, Figures& figures, OverviewMode mode,
              OverviewHooks* hooks) {
  RunOverview(session, controls, figures, mode, hooks, nullptr);
}

ExportsInFlight OverviewCommittingLater(Session& session, const Controls& controls, Figures& figures,
                                        OverviewMode mode, OverviewHooks* hooks) {
  ExportsInFlight exports;
  exports.state_ = std::make_unique<ExportsInFlight::State>();
  RunOverview(session, controls, figures, mode, hooks, exports.state_.get());
  return exports;
}

}  // namespace qbem
