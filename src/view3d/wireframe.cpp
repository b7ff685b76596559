// DrawWireframe and DrawClippedSegment: the sampled surface as lines along every column and row.
//
// Order. First the lines along j: for i = 1..PointsX, the segments (i, j)-(i, j+1), j = 1..
// PointsY-1 ("writej"); then the lines along i: for j = 1..PointsY, the segments (i, j)-(i+1, j),
// i = 1..PointsX-1 ("writei"). A grid of PointsX x PointsY points has PointsX (PointsY-1) +
// PointsY (PointsX-1) segments.
//
// Plain drawing takes both ends from ProjectedX/ProjectedY. Clipped drawing (Hidden Line checked)
// reads the ends' entries of VisibilityTable:
//   both visible  the whole segment, whatever lies between (only ends and midpoints are tested);
//   both hidden   nothing drawn, nothing written;
//   one hidden    the ends are exchanged if need be so that end 1 is the visible one; then
//                 BisectionSteps rounds move end 1 (midpoint visible) or end 2 (midpoint hidden) to
//                 the midpoint, and the piece drawn runs from end 1, the farthest point found
//                 visible, back to the initial visible end. With one round a hidden midpoint gives
//                 a piece of length zero at the visible end, which is still drawn and written.
// Clipped ends are projected with the view matrix, as ProjectGrid projects grid points.
//
// Layouts, for a projected point (SX, SY) with y growing upward:
//   "1 Figure"   SingleFig Picture1 at half size, moved down by HalfPlotMin = PlotMin / 2:
//                drawn at (SX/2, -(HalfPlotMin + SY/2)), written as (SX/2, HalfPlotMin + SY/2);
//   "2 Figures"  DoubleFigs Picture1: drawn at (SX, -SY), written as (SX, SY);
//   "6 Figures"  SixFigs Picture1..3 by FigureNumber 1..3: drawn at (SX, -SY), never written.
// Pictures keep single precision; the XY data file gets the doubles. Every line is blue. Lines
// are written only with Check10 checked and an XY data file open, one segment record (three
// lines, LineCount + 3) per segment drawn.

#include "view3d/wireframe.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "core/parallel_for.h"
#include "core/view_transform.h"
#include "view3d/projection.h"
#include "view3d/sampled_grid.h"
#include "view3d/sightline.h"

namespace qbem {

std::ostream& operator<<(std::ostream& os, SegmentDirection direction) {
  switch (direction) {
    case SegmentDirection::kWriteI: return os << "writei";
    case SegmentDirection::kWriteJ: return os << "writej";
  }
  return os << "SegmentDirection(" << static_cast<int>(direction) << ")";
}

namespace {

// Where the segments of one call go: the picture fetched once, and the open XY data file when
// this layout writes to it.
struct Target {
  FigureMode layout = FigureMode::kNone;
  Picture* picture = nullptr;
  XYDataFile* xy = nullptr;  // null unless Check10 is checked, a file is open and the layout writes
  Session* session = nullptr;
  double half_plot_min = 0;

  // Draws and writes the segment between two projected points.
  void Emit(double sx1, double sy1, double sx2, double sy2) const {
    if (layout == FigureMode::kOne) {
      const double x1 = sx1 / 2, y1 = half_plot_min + sy1 / 2;
      const double x2 = sx2 / 2, y2 = half_plot_min + sy2 / 2;
      picture->Line(x1, -y1, x2, -y2, kWireframeColour);
      Write(x1, y1, x2, y2);
    } else {
      picture->Line(sx1, -sy1, sx2, -sy2, kWireframeColour);
      Write(sx1, sy1, sx2, sy2);
    }
  }
  void Write(double x1, double y1, double x2, double y2) const {
    if (xy == nullptr) return;
    xy->WriteSegmentRecord(x1, y1, x2, y2);
    session->LineCount = session->LineCount + 3;  // two point lines and the empty line
  }
};

// The figure mode's layout of the wireframe; six figures draw wireframes into pictures 1 to 3 only.
FigureMode ChooseLayout(const Controls& controls, int figure_number) {
  const FigureMode mode = SelectedFigureMode(controls);
  if (mode == FigureMode::kSix && !(figure_number >= 1 && figure_number <= 3)) return FigureMode::kNone;
  return mode;
}

// Fetches the picture of a layout other than kNone (which loads its window).
Target MakeTarget(FigureMode layout, Session& session, const Controls& controls, PictureTargets& figures,
                  XYDataFile* xy) {
  Target target;
  target.layout = layout;
  target.picture = &figures.WireframePicture(layout, session.FigureNumber);
  if (controls.Check10 == 1 && layout != FigureMode::kSix) target.xy = xy;
  target.session = &session;
  target.half_plot_min = session.PlotMin / 2;
  return target;
}

struct ClipContext {
  const Target& target;
  const SightlineSearch& search;
  const ViewTransform& view;  // projects the clipped ends as ProjectGrid projects grid points
  const Grid2D<double>& table;
  double bisection_steps;
};

void DrawPlain(const Session& session, const SampledGrid& grid, const Target& target) {
  const Grid2D<double>& px = session.ProjectedX;
  const Grid2D<double>& py = session.ProjectedY;
  for (int i = 1; i <= grid.points_x; ++i) {
    for (int j = 1; j < grid.points_y; ++j) target.Emit(px(i, j), py(i, j), px(i, j + 1), py(i, j + 1));
  }
  for (int j = 1; j <= grid.points_y; ++j) {
    for (int i = 1; i < grid.points_x; ++i) target.Emit(px(i, j), py(i, j), px(i + 1, j), py(i + 1, j));
  }
}

// The picture-plane ends of one clipped segment, as ClipAndDraw hands them to Emit.
struct ClippedPiece {
  double sx1, sy1, sx2, sy2;
};

// The visible piece of a segment from grid point (i, j) in `direction`; none when both ends are hidden.
std::optional<ClippedPiece> Clip(const ClipContext& context, WireSegment s, SegmentDirection direction, int i,
                                 int j) {
  const double visible1 = context.table(i, j);
  const double visible2 =
      direction == SegmentDirection::kWriteI ? context.table(i + 1, j) : context.table(i, j + 1);
  if (!(visible1 > 0 && visible2 > 0)) {
    if (visible1 < 0 && visible2 < 0) return std::nullopt;
    if (visible1 < 0) {
      std::swap(s.x1, s.x2);
      std::swap(s.y1, s.y2);
      std::swap(s.z1, s.z2);
    }
    const double keep_x = s.x1, keep_y = s.y1, keep_z = s.z1;
    for (double round = 1; round <= context.bisection_steps; round += 1) {
      const double mx = (s.x1 + s.x2) / 2, my = (s.y1 + s.y2) / 2, mz = (s.z1 + s.z2) / 2;
      if (context.search.Visible(mx, my, mz)) {
        s.x1 = mx, s.y1 = my, s.z1 = mz;
      } else {
        s.x2 = mx, s.y2 = my, s.z2 = mz;
      }
    }
    s.x2 = keep_x, s.y2 = keep_y, s.z2 = keep_z;
  }
  const ViewTransform& v = context.view;
  return ClippedPiece{v.PictureX(s.x1, s.y1), v.PictureY(s.x1, s.y1, s.z1), v.PictureX(s.x2, s.y2),
                      v.PictureY(s.x2, s.y2, s.z2)};
}

void ClipAndDraw(const ClipContext& context, const WireSegment& s, SegmentDirection direction, int i, int j) {
  if (const std::optional<ClippedPiece> piece = Clip(context, s, direction, i, j)) {
    context.target.Emit(piece->sx1, piece->sy1, piece->sx2, piece->sy2);
  }
}

// Clipped drawing in bands: line k of the drawing order (the lines along j for i = 1..PointsX,
// then the lines along i for j = 1..PointsY) is clipped into a list of its own, on as many
// threads as the bisection is worth, and the lists are then drawn and written one after the
// other, so the display list and the XY data file hold the same segments in the same order
// whatever the thread count. Only the pieces with a hidden end cost much (each bisection round
// tests a line of sight), and a turned view has thousands of them.
void DrawClipped(const Session& session, const SampledGrid& grid, const ClipContext& context, int thread_count) {
  const double* gx = session.GridX.data();
  const double* gy = session.GridY.data();
  const ViewTransform& view = context.view;
  const auto height = [&](int i, int j) { return view.ScaleHeight(session.ZData(i, j)); };
  const int px = grid.points_x, py = grid.points_y;
  std::vector<std::vector<ClippedPiece>> bands(static_cast<std::size_t>(px + py));
  const auto clip_line = [&](int k) {
    const SightlineSearch local = context.search;  // a copy per line: no cache line shared between threads
    const ClipContext own{context.target, local, view, context.table, context.bisection_steps};
    std::vector<ClippedPiece>& out = bands[static_cast<std::size_t>(k)];
    const auto keep = [&out](const std::optional<ClippedPiece>& piece) {
      if (piece) out.push_back(*piece);
    };
    if (k < px) {
      const int i = k + 1;
      out.reserve(static_cast<std::size_t>(py - 1));
      for (int j = 1; j < py; ++j) {
        keep(Clip(own, {gx[i], gy[j], height(i, j), gx[i], gy[j + 1], height(i, j + 1)},
                  SegmentDirection::kWriteJ, i, j));
      }
    } else {
      const int j = k - px + 1;
      out.reserve(static_cast<std::size_t>(px - 1));
      for (int i = 1; i < px; ++i) {
        keep(Clip(own, {gx[i], gy[j], height(i, j), gx[i + 1], gy[j], height(i + 1, j)},
                  SegmentDirection::kWriteI, i, j));
      }
    }
  };
  // A segment without a hidden end costs some nanoseconds, one with a bisection some
  // microseconds; past a few thousand segments per thread a kept helper thread is worth waking.
  constexpr double kSegmentsPerThread = 8192;
  int threads = thread_count;
  if (threads <= 0) {
    const double segments = 2.0 * double(px) * double(py);
    threads = static_cast<int>(std::clamp(segments / kSegmentsPerThread, 1.0, double(HardwareThreads())));
  }
  ParallelFor(0, px + py, threads, clip_line);
  for (const std::vector<ClippedPiece>& band : bands) {
    for (const ClippedPiece& piece : band) context.target.Emit(piece.sx1, piece.sy1, piece.sx2, piece.sy2);
  }
}

}  // namespace

void DrawWireframe(Session& session, const Controls& controls, PictureTargets& figures, XYDataFile* xy,
                   int thread_count) {
  const FigureMode layout = ChooseLayout(controls, session.FigureNumber);
  if (layout == FigureMode::kNone) return;
  const SampledGrid grid = CheckSampledGrid(session, "DrawWireframe");
  const bool hidden_line = controls.chkHiddenLine == 1;
  if (hidden_line) {
    CheckCovers(session.VisibilityTable, "VisibilityTable", grid, "DrawWireframe", "ComputeVisibility");
  } else {
    CheckCovers(session.ProjectedX, "ProjectedX", grid, "DrawWireframe", "ProjectGrid");
    CheckCovers(session.ProjectedY, "ProjectedY", grid, "DrawWireframe", "ProjectGrid");
  }
  const Target target = MakeTarget(layout, session, controls, figures, xy);
  if (grid.points_x == 0 || grid.points_y == 0) return;

  const std::size_t px = grid.points_x, py = grid.points_y;
  target.picture->Reserve(px * (py - 1) + py * (px - 1));
  if (!hidden_line) {
    DrawPlain(session, grid, target);
    return;
  }
  const SightlineSearch search(session, grid, true);
  const ViewTransform view(session, session.HeightFactor);
  DrawClipped(session, grid, {target, search, view, session.VisibilityTable, session.BisectionSteps},
              thread_count);
}

void DrawClippedSegment(Session& session, const Controls& controls, PictureTargets& figures, XYDataFile* xy,
                        const WireSegment& segment, SegmentDirection direction, int i, int j) {
  const SampledGrid grid = CheckSampledGrid(session, "DrawClippedSegment");
  CheckCovers(session.VisibilityTable, "VisibilityTable", grid, "DrawClippedSegment", "ComputeVisibility");
  const int i2 = direction == SegmentDirection::kWriteI ? i + 1 : i;
  const int j2 = direction == SegmentDirection::kWriteJ ? j + 1 : j;
  if (i < 1 || j < 1 || i2 > grid.points_x || j2 > grid.points_y) {
    throw Error("DrawClippedSegment: the segment from grid point (" + NumberToText(i) + ", " +
                NumberToText(j) + ") to (" + NumberToText(i2) + ", " + NumberToText(j2) +
                ") lies outside the sampled grid of " + NumberToText(grid.points_x) + " x " +
                NumberToText(grid.points_y) + " points.");
  }
  const FigureMode layout = ChooseLayout(controls, session.FigureNumber);
  if (layout == FigureMode::kNone) return;
  const Target target = MakeTarget(layout, session, controls, figures, xy);
  const SightlineSearch search(session, grid, false);
  const ViewTransform view(session, session.HeightFactor);
  ClipAndDraw({target, search, view, session.VisibilityTable, session.BisectionSteps}, segment,
              direction, i, j);
}

}  // namespace qbem
