#pragma once
// The run plan of an Overview: the steps one run takes for its figure mode, in order, as data.
//
// The plan is made from the controls and the mode alone, before anything is read: which pictures
// are prepared, which contour passes (figure, factor of the base step) and wireframe passes
// (figure, multiple of the saved HeightFactor) are drawn, and which export files are opened and
// closed around them. The Overview command runs the steps, and shows the figure mode's window
// when they have all run; its
// checks, its progress count and the pipeline fuzzer read the same plan, so no second account of
// a run can drift from the real one.
//
//   one figure    open ".xyb"; prepare; contour 1 x1; save HF; wireframe 1 x1; restore HF;
//                 close ".gpb"
//   two figures   open ".xy" (legends, no frame) for "2D Contour", else ".xyc"; prepare; contour 1 x1;
//                 close ".gpc"; then, in the display mode or with "3D View": open ".xya"; save HF;
//                 wireframe 1 x1; restore HF; close ".gpa"
//   six figures   prepare; save HF; wireframes 1, 2, 3 at x1, x5, x10; contours 4, 5, 6 at x1, x2,
//                 x4; restore HF (never a file)
// Contour passes are left out when the dB box holds neither 0 nor 1 (no map is drawn then). The
// file steps are in every plan of one and two figures; they do something only when the plan
// `writes` (the exporting mode with "Write" checked).

#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "core/controls.h"
#include "core/session.h"

namespace qbem {

enum class OverviewMode { kExporting, kDisplay };
std::ostream& operator<<(std::ostream& os, OverviewMode mode);

enum class StepKind {
  kOpenFile,         // create stem + suffix and write its header (legends or two empty lines)
  kPreparePictures,  // the window's pictures: the 65..128-point scale, then cleared
  kContour,          // FigureNumber = figure, ContourStep = factor x base step, DrawContours
  kSaveHeight,       // SavedHeightFactor = HeightFactor
  kWireframe,        // FigureNumber = figure, HeightFactor = factor x SavedHeightFactor (x1 leaves
                     // it as it is), the projection or the visibility table, DrawWireframe
  kRestoreHeight,    // HeightFactor = SavedHeightFactor
  kCloseFile,        // finish the XY data file, then write its parameter file stem + suffix; the
                     // run's files go into place together after the last step
};
std::ostream& operator<<(std::ostream& os, StepKind kind);

struct RunStep {
  StepKind kind;
  int figure = 0;           // kContour, kWireframe: the FigureNumber
  double factor = 1;        // kContour: of the base step; kWireframe: of the saved HeightFactor
  std::string_view suffix;  // kOpenFile: the XY data file's; kCloseFile: the parameter file's
  bool legends = false;     // kOpenFile: header lines 2 and 3 are the legends
  int shown_picture = 0;    // kOpenFile: the picture of the figure mode's window that shows the file
  bool frame = false;       // kOpenFile: the map's frame (its first four records) is in the file
};

struct RunPlan {
  FigureMode figures = FigureMode::kNone;
  bool writes = false;  // export files are written: exporting mode, "Write" checked, 1 or 2 figures
  std::vector<RunStep> steps;

  // The factors of the passes, in the order they are drawn.
  std::vector<double> ContourFactors() const;
  std::vector<double> HeightMultiples() const;
  // Reading, then one stage per contour and wireframe pass: what the progress count counts.
  int StageCount() const;
  // The suffixes of the export files the steps create, in the order they are written.
  std::vector<std::string_view> FileSuffixes() const;
};

RunPlan PlanRun(const Controls& controls, OverviewMode mode);

// The wireframe that a display run of `mode` draws into picture `picture` of its window: its
// multiple of HeightFactor, and whether it is the run's last wireframe (the one the visibility
// table the run leaves behind belongs to). nullopt for a picture without a wireframe.
struct PlannedWireframe {
  double multiple = 1;
  bool last = false;
};
std::optional<PlannedWireframe> PlannedWireframeOf(FigureMode mode, int picture);

// The base step of the contour map from the two check boxes and the settings ReadFieldData left:
// ContourInterval, or |ContourInterval / LowerCutoff| with dB and normalisation both checked;
// nullopt when the dB box holds neither 0 nor 1 (the map is not drawn). A field of the phase angle
// steps by ContourInterval in degrees, whatever the boxes say.
std::optional<double> BaseContourStep(const Session& session, const Controls& controls);

}  // namespace qbem
