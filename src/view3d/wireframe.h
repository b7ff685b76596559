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
#include "export/xy_data_file.h"

namespace qbem {

class SightlineSearch;

// Draws the wireframe into the picture that the figure mode and FigureNumber select: plainly
// from ProjectedX/ProjectedY, or with chkHiddenLine checked clipped by VisibilityTable. When
// Check10 is checked and xy is not null, writes every segment drawn in the one- and two-figure
// layouts to it and adds 1 to LineCount per line. Throws Error when the projection (or the
// visibility table) does not cover the sampled grid. The clipped drawing runs on up to
// `thread_count` threads (0: as many as the grid is worth); the segments drawn and written, and
// their order, are the same for every thread count. When line_heights is not null, appends for
// every line it draws (the pieces Hidden Line clipped) the height of ZData at the middle of the
// piece along its grid line, for painting the wireframe coloured by height.
// The records go to the XY data file on a thread of the file's own while the caller goes on. That
// writing holds what it reads (the clipped lines, copies of GridX and GridY, ZData, the view), so
// the caller may read another field or project another view before the file is finished: the
// records are those of this drawing. `field`, when not null, is the run's shared copy of this
// ZData (ShareMapField), which the writing then shares instead of copying ZData itself.
// `search`, when not null, is the one that ComputeVisibility kept for this grid, field and view.
// `progress` hears of the lines clipped and drawn with Hidden Line (core/progress.h).
// `piece_lines`, when not null, gets the grid line of each clipped piece beside its height
// (WireframeDescription::piece_lines).
void DrawWireframe(Session& session, const Controls& controls, PictureTargets& figures, XYDataFile* xy,
                   int thread_count = 0, std::vector<float>* line_heights = nullptr,
                   const SightlineSearch* search = nullptr, std::shared_ptr<const MapField> field = nullptr,
                   StageProgress* progress = nullptr, std::vector<uint32_t>* piece_lines = nullptr);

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
// VisibilityTable and BisectionSteps rounds of bisection find visible, into the picture of the
// figure mode, and writes it as DrawWireframe does. Nothing at all when both ends are hidden.
void DrawClippedSegment(Session& session, const Controls& controls, PictureTargets& figures, XYDataFile* xy,
                        const WireSegment& segment, SegmentDirection direction, int i, int j);

}  // namespace qbem
