#pragma once
// The 3D wireframe: DrawWireframe and DrawClippedSegment.

#include <iosfwd>
#include <memory>
#include <vector>

#include "core/controls.h"
#include "core/picture.h"
#include "core/picture_descriptions.h"
#include "core/progress.h"
#include "core/session.h"
#include "core/view_transform.h"
#include "export/xy_data_file.h"

namespace qbem {

class SightlineSearch;

// One wireframe as the run plan sets it out, and what the run lends its drawing.
struct WireframePass {
  FigureMode mode = FigureMode::kNone;  // the figure mode, whose layout places the wireframe
  int figure = 0;                       // FigureNumber
  XYDataFile* xy = nullptr;             // the open XY data file, when the run writes one; else null
  bool hidden_line = false;             // clipped by VisibilityTable ("Hidden Line" checked)
  double bisection_steps = 1;           // BisectionSteps
  int thread_count = 0;                 // for the clipped drawing; 0: as many as the grid is worth
  // ComputeVisibility's search for this grid, field and view, or null (the drawing builds one).
  const SightlineSearch* search = nullptr;
  // The run's shared copy of this ZData (ShareMapField), or null.
  std::shared_ptr<const MapField> field;
  StageProgress* progress = nullptr;  // hears of the lines clipped and drawn with Hidden Line
  // For the view options, when not null: the height of each clipped piece, and its grid line.
  std::vector<float>* line_heights = nullptr;
  std::vector<uint32_t>* piece_lines = nullptr;
};

// Draws the wireframe into the picture that the pass's figure mode and FigureNumber select: plainly
// from ProjectedX/ProjectedY, or with Hidden Line clipped by VisibilityTable, projecting with `view`
// (the HeightFactor of the moment). Where the pass has a file, writes every segment drawn in the
// one- and two-figure layouts to it and adds 3 to `line_count` per record. Throws Error when the
// projection (or the visibility table) does not cover the sampled grid. The clipped drawing runs on
// up to `thread_count` threads; the segments drawn and written, and their order, are the same for
// every thread count. With `line_heights`, appends for every line it draws (the pieces Hidden Line
// clipped) the height of ZData at the middle of the piece along its grid line, for painting the
// wireframe coloured by height; `piece_lines` gets the grid line of each such piece
// (WireframeDescription::piece_lines).
// The records go to the XY data file on a thread of the file's own while the caller goes on. That
// writing holds what it reads (the clipped lines, copies of GridX and GridY, ZData, the view), so
// the caller may read another field or project another view before the file is finished: the
// records are those of this drawing. With the pass's `field`, the writing shares it instead of
// copying ZData itself.
void DrawWireframe(const SessionSettings& settings, const SampledField& field, const ViewState& projected,
                   const ViewTransform& view, const WireframePass& pass, PictureTargets& figures,
                   Number& line_count);

// Which neighbour a wireframe segment runs to: "writei" from grid point (i, j) to (i+1, j),
// "writej" from (i, j) to (i, j+1).
enum class SegmentDirection { kWriteI, kWriteJ };
std::ostream& operator<<(std::ostream& os, SegmentDirection direction);

// The ends of a segment in grid-plane coordinates and scaled heights (SegX1..SegZ2).
struct WireSegment {
  double x1, y1, z1;
  double x2, y2, z2;
};

// Draws the part of `segment`, which starts at grid point (i, j) and runs in `direction`, that
// VisibilityTable and the pass's rounds of bisection find visible, into the picture of the pass,
// and writes it as DrawWireframe does. Nothing at all when both ends are hidden.
void DrawClippedSegment(const SessionSettings& settings, const SampledField& field,
                        const ViewState& projected, const ViewTransform& view, const WireframePass& pass,
                        PictureTargets& figures, Number& line_count, const WireSegment& segment,
                        SegmentDirection direction, int i, int j);

}  // namespace qbem
