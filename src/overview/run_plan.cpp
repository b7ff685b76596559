/*
 * Turns the controls and a mode into an ordered list of steps, and answers questions about a run
 * by walking that list. PlanRun builds the list from constant tables of steps, one case per figure
 * mode, and touches neither files nor pictures. The RunPlan methods filter the finished steps by
 * kind, so they follow a change to PlanRun without edits of their own. PlannedWireframeOf builds a
 * fresh display plan for the same reason, while BaseContourStep supplies the base step that the
 * contour factors multiply.
 */
#include "overview/run_plan.h"

#include <cmath>
#include <ostream>

namespace qbem {

std::ostream& operator<<(std::ostream& os, OverviewMode mode) {
  switch (mode) {
    case OverviewMode::kExporting:
      return os << "exporting";
    case OverviewMode::kDisplay:
      return os << "display";
  }
  // Reached only by a value outside the enumerators, which prints as its number. With no default
  // label, compilers can warn when a new enumerator lacks a case.
  return os << "OverviewMode(" << static_cast<int>(mode) << ")";
}

std::ostream& operator<<(std::ostream& os, StepKind kind) {
  switch (kind) {
    case StepKind::kOpenFile:
      return os << "open";
    case StepKind::kPreparePictures:
      return os << "prepare";
    case StepKind::kContour:
      return os << "contour";
    case StepKind::kSaveHeight:
      return os << "save-height";
    case StepKind::kWireframe:
      return os << "wireframe";
    case StepKind::kRestoreHeight:
      return os << "restore-height";
    case StepKind::kCloseFile:
      return os << "close";
  }
  return os << "StepKind(" << static_cast<int>(kind) << ")";
}

namespace {

// An XY data file shown by picture `shown_picture` of the window; the contour-only ".xy" holds the
// legends instead of the map's frame.
RunStep Open(std::string_view suffix, int shown_picture, bool contour_only = false) {
  // The legends and frame flags are opposites here: a file has either the legends or the map's
  // frame.
  return {StepKind::kOpenFile, 0, 1, suffix, contour_only, shown_picture, !contour_only};
}
RunStep Close(std::string_view suffix) {
  return {StepKind::kCloseFile, 0, 1, suffix, false};
}
RunStep Only(StepKind kind) {
  return {kind, 0, 1, {}, false};
}
RunStep Pass(StepKind kind, int figure, double factor) {
  return {kind, figure, factor, {}, false};
}

}  // namespace

// The steps do not depend on `writes`: file steps are listed even when nothing is to be written,
// and whoever reads the plan must check the flag.
RunPlan PlanRun(const Controls& c, OverviewMode mode) {
  RunPlan plan;
  plan.figures = SelectedFigureMode(c);
  plan.writes = mode == OverviewMode::kExporting && c.Check10 == 1 &&
                (plan.figures == FigureMode::kOne || plan.figures == FigureMode::kTwo);
  // The map is drawn only for a dB box of 0 or 1 (a parameter file may restore another state).
  const bool contours = c.chkDBTransformation == 0 || c.chkDBTransformation == 1;
  auto& steps = plan.steps;
  // Every contour pass goes through this helper, so a dB box outside 0 and 1 drops the passes but
  // leaves the steps around them in place.
  const auto contour = [&](int figure, double factor) {
    if (contours) steps.push_back(Pass(StepKind::kContour, figure, factor));
  };
  switch (plan.figures) {
    case FigureMode::kOne:
      // The file first, so a place that takes no file leaves the picture as it was.
      steps.push_back(Open(".xyb", 1));
      steps.push_back(Only(StepKind::kPreparePictures));
      contour(1, 1);
      steps.push_back(Only(StepKind::kSaveHeight));
      steps.push_back(Pass(StepKind::kWireframe, 1, 1));
      steps.push_back(Only(StepKind::kRestoreHeight));
      steps.push_back(Close(".gpb"));
      break;
    case FigureMode::kTwo: {
      const bool contour_only = c.Option8;  // "2D Contour"
      steps.push_back(contour_only ? Open(".xy", 2, true) : Open(".xyc", 2));
      steps.push_back(Only(StepKind::kPreparePictures));
      contour(1, 1);
      steps.push_back(Close(".gpc"));
      // The exporting mode follows the Dimension choice ("3D View"); the display mode always
      // shows both pictures.
      const bool wireframe = mode == OverviewMode::kDisplay || c.Option7;
      if (wireframe) {
        steps.push_back(Open(".xya", 1));
        steps.push_back(Only(StepKind::kSaveHeight));
        steps.push_back(Pass(StepKind::kWireframe, 1, 1));
        steps.push_back(Only(StepKind::kRestoreHeight));
        steps.push_back(Close(".gpa"));
      }
      break;
    }
    case FigureMode::kSix:
      steps.push_back(Only(StepKind::kPreparePictures));
      // One save serves all three wireframes, because each multiple applies to the saved height:
      // x5 then x10 ends at x10, not x50. The restore must follow the last of them.
      steps.push_back(Only(StepKind::kSaveHeight));
      steps.push_back(Pass(StepKind::kWireframe, 1, 1));
      steps.push_back(Pass(StepKind::kWireframe, 2, 5));
      steps.push_back(Pass(StepKind::kWireframe, 3, 10));
      contour(4, 1);
      contour(5, 2);
      contour(6, 4);
      steps.push_back(Only(StepKind::kRestoreHeight));
      break;
    case FigureMode::kNone:
      break;
  }
  return plan;
}

std::vector<double> RunPlan::ContourFactors() const {
  std::vector<double> factors;
  for (const RunStep& step : steps) {
    if (step.kind == StepKind::kContour) factors.push_back(step.factor);
  }
  return factors;
}

std::vector<double> RunPlan::HeightMultiples() const {
  std::vector<double> multiples;
  for (const RunStep& step : steps) {
    if (step.kind == StepKind::kWireframe) multiples.push_back(step.factor);
  }
  return multiples;
}

// Starts at 1 for the reading. Six figures give 1 + 3 + 3 = 7 stages, or 4 when the contour passes
// are left out.
int RunPlan::StageCount() const {
  int stages = 1;
  for (const RunStep& step : steps) {
    if (step.kind == StepKind::kContour || step.kind == StepKind::kWireframe) ++stages;
  }
  return stages;
}

std::vector<std::string_view> RunPlan::FileSuffixes() const {
  std::vector<std::string_view> suffixes;
  if (!writes) return suffixes;
  for (const RunStep& step : steps) {
    if (step.kind == StepKind::kOpenFile || step.kind == StepKind::kCloseFile)
      suffixes.push_back(step.suffix);
  }
  return suffixes;
}

std::optional<PlannedWireframe> PlannedWireframeOf(FigureMode mode, int picture) {
  if (mode == FigureMode::kNone) return std::nullopt;
  // Default controls suffice, since the display mode plans the wireframe of two figures whatever
  // Option7 holds, and the dB box affects contours only.
  const RunPlan plan = PlanRun(WithFigureMode(Controls(), mode), OverviewMode::kDisplay);
  const PictureSpan wireframes = FactsOf(mode).wireframes;
  std::optional<PlannedWireframe> found;
  for (const RunStep& step : plan.steps) {
    if (step.kind != StepKind::kWireframe) continue;
    const bool here = wireframes.Draws(step.figure) && wireframes.PictureOf(step.figure) == picture;
    if (here) found = PlannedWireframe{step.factor, false};
    // Once a match is found, each later wireframe overwrites `last`. For six figures, the picture
    // of figure 2 gets multiple 5 and last = true, then figure 3 resets it to false.
    if (found) found->last = here;
  }
  return found;
}

std::optional<double> BaseContourStep(const Session& s, const Controls& c) {
  // Tested before the boxes, so a phase field has a step even when the dB box would give nullopt.
  if (s.PhaseAngle) return static_cast<double>(s.ContourInterval);  // degrees; neither box applies
  if (c.chkDBTransformation != 0 && c.chkDBTransformation != 1) return std::nullopt;
  if (c.chkDBTransformation == 1 && c.chkNormalization == 1) {
    // The absolute value keeps the step positive for a negative cutoff: interval 3 and cutoff -30
    // give 0.1.
    return std::abs(s.ContourInterval / s.LowerCutoff);
  }
  return static_cast<double>(s.ContourInterval);
}

}  // namespace qbem
