#pragma once
// The contour map with its frame: DrawContours, and the level count that lets a command refuse a
// contour step before anything is drawn.

#include <vector>

#include "core/controls.h"
#include "core/picture.h"
#include "core/progress.h"
#include "core/session.h"
#include "core/view_transform.h"
#include "export/xy_data_file.h"

namespace qbem {

// The most contour levels one pass of a map may take.
inline constexpr double kMaxContourLevels = 100000;
// The most level crossings of cells one map may take (each draws one line, two in a saddle): a
// bound on the picture's display list and the XY data file, whatever the levels and the field.
inline constexpr double kMaxContourCrossings = 10000000;

// The level crossings of cells that DrawContours would trace with `step` (levels within a cell's
// lowest and highest corner), or a larger number that is still within kMaxContourCrossings.
// `step` must pass the level count of CheckContourStep.
double ContourCrossingCount(const SampledField& field, double step);

// How many levels the fuller of the two passes (0, s, 2s ... and -s, -2s ...) would take with the
// contour step `step`: the pass's count from LevelTop or LevelBottom, cut at the last level that
// still reaches into ZMin..ZMax (the levels beyond draw nothing). 0 for a constant field
// (ZMax = ZMin), which gets no levels; NaN when a count or an extreme is not a number. `step`
// must be finite and not 0.
double ContourLevelCount(const SampledField& field, double step);

// Throws Error, naming the step, when `step` is 0 or not finite, when it would take more than
// kMaxContourLevels levels in a pass, or more than kMaxContourCrossings crossings in the map.
// DrawContours runs it first; the Overview command may run it for every figure before it draws any.
// The settings only name the cause in the message.
void CheckContourStep(const SessionSettings& settings, const SampledField& field, double step);
inline void CheckContourStep(const Session& session, double step) {
  CheckContourStep(session, session, step);
}

// One contour map as the run plan sets it out: which picture it goes into and what of it the open
// XY data file takes.
struct ContourPass {
  FigureMode mode = FigureMode::kNone;  // the figure mode, whose layout places the map
  int figure = 0;                       // FigureNumber
  double step = 0;                      // ContourStep
  XYDataFile* xy = nullptr;             // the open XY data file, when the run writes one; else null
  bool frame_written = false;           // whether that file takes the map's frame
};

// Draws the frame and the contour lines of ZData at the levels of the pass's step into the picture
// of its figure mode and FigureNumber, turned and tilted by the first two rows of `view` about its
// centre. Of the settings it reads the cell sizes StepX and StepY (and the boxes that name a
// refused step's cause). Where the pass has a file, writes every line it draws in the one- and two-figure
// layouts (the frame only where the pass says so) and adds 3 to `line_count` per record written. When pieces
// is not null, appends the level and the cell edges of every contour line it draws (not of the frame), in the
// order drawn. `progress` hears of the columns traced and drawn (core/progress.h).
void DrawContours(const SessionSettings& settings, const SampledField& field, const ViewTransform& view,
                  const ContourPass& pass, PictureTargets& figures, Number& line_count,
                  std::vector<ContourPiece>* pieces = nullptr, StageProgress* progress = nullptr);

}  // namespace qbem
