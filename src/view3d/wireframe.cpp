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
// (the placement of core/picture_placement.h). Pictures keep single precision; the XY data file
// gets the doubles. Every line is blue. Lines are written only when the pass has an XY data file
// (the run writes one: "Write" checked), one segment record (three lines, LineCount + 3) per
// segment drawn.
//
// Masked points. A point whose value is not a number (a masked point of the phase angle) is no
// part of the surface: no segment with such an end is drawn or written, plainly or clipped. Its
// place in the point grid, which no segment then names, is the grid-plane point at the lowest
// height, so that the grid's points stay finite numbers in the picture.
//
// Display list. DrawWireframe keeps the picture point of every grid point once, in a point grid of
// the picture (point (i, j) at (i-1) PointsY + (j-1)), and draws each segment drawn whole as a
// segment of that grid; only the clipped pieces are drawn as lines of their own. A whole segment's
// ends are the grid points' projections, so its floats are those a line would get.
//
// XY data file. LineCount counts every record at once as the picture is drawn; the records
// themselves go to the file on its own thread (XYDataFile::WriteLater), the whole segments as runs
// of the point grid whose points the file's formatting threads project again, with the same
// expressions, from a copy of the field that the writing holds itself (the run's shared copy of
// ZData, or one of its own): nothing the writing reads belongs to the caller, who may read
// another field or project another view before the file is finished.

#include "view3d/wireframe.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "core/parallel_for.h"
#include "core/picture_descriptions.h"
#include "core/picture_placement.h"
#include "core/view_transform.h"
#include "view3d/projection.h"
#include "view3d/sampled_grid.h"
#include "view3d/sightline.h"

namespace qbem {

std::ostream& operator<<(std::ostream& os, SegmentDirection direction) {
  switch (direction) {
    case SegmentDirection::kWriteI:
      return os << "writei";
    case SegmentDirection::kWriteJ:
      return os << "writej";
  }
  return os << "SegmentDirection(" << static_cast<int>(direction) << ")";
}

namespace {

// Where the segments of one call go: the picture fetched once, and the open XY data file when
// this layout writes to it.
// The layout's place of a projected point in the XY data file, as plain values, so that a later
// writing can keep a copy of its own.
struct WrittenPlace {
  PicturePlacement placement;
  uint32_t points_y = 0;  // the stride along i of the picture's point grid

  // The layout's point for the XY data file of a projected point; the picture draws it at (x, -y).
  std::pair<double, double> Written(double sx, double sy) const { return placement.Place(sx, sy); }
};

struct Target {
  WrittenPlace place;
  Picture* picture = nullptr;
  XYDataFile* xy = nullptr;  // null unless the pass has a file and the layout writes
  Number* line_count = nullptr;
  uint32_t grid = 0;  // the picture's point grid of this wireframe (DrawWireframe only)

  std::pair<double, double> Written(double sx, double sy) const { return place.Written(sx, sy); }
  PicturePoint Drawn(double sx, double sy) const {
    const auto [x, y] = Written(sx, sy);
    return {static_cast<float>(x), static_cast<float>(-y)};
  }
  // Draws the segment between two projected points; gives its written ends.
  std::array<double, 4> Draw(double sx1, double sy1, double sx2, double sy2) const {
    const auto [x1, y1] = Written(sx1, sy1);
    const auto [x2, y2] = Written(sx2, sy2);
    picture->Line(x1, -y1, x2, -y2, kWireframeColour);
    return {x1, y1, x2, y2};
  }
  // Draws and writes the segment between two projected points.
  void Emit(double sx1, double sy1, double sx2, double sy2) const {
    const auto [x1, y1, x2, y2] = Draw(sx1, sy1, sx2, sy2);
    Write(x1, y1, x2, y2);
  }
  // Draws the `count` whole segments from grid point (i, j) on in `direction` at once.
  void DrawWholeRun(int i, int j, SegmentDirection direction, uint32_t count) const {
    const uint32_t points_y = place.points_y;
    const uint32_t from = static_cast<uint32_t>(i - 1) * points_y + static_cast<uint32_t>(j - 1);
    picture->GridSegments(grid, from, direction == SegmentDirection::kWriteI ? points_y : 1, count,
                          kWireframeColour);
  }
  void Write(double x1, double y1, double x2, double y2) const {
    if (xy == nullptr) return;
    xy->WriteSegmentRecord(x1, y1, x2, y2);
    *line_count = *line_count + 3;  // two point lines and the empty line
  }
  // Counts the records a later writing will write: three lines each.
  void CountRecords(double records) const {
    *line_count = *line_count + 3 * records;  // exact: whole numbers far below 2^53
  }
};

// Writes the `count` whole segments from grid point (i, j) on in `direction` as a run of the
// point grid that `source` gives the points of.
void WriteWholeRun(XYDataFile::LaterLines& out, const XYPointSource& source, uint32_t points_y, int i, int j,
                   SegmentDirection direction, uint32_t count) {
  if (count == 0) return;
  const uint32_t from = static_cast<uint32_t>(i - 1) * points_y + static_cast<uint32_t>(j - 1);
  out.WriteSegmentRun(source, from, direction == SegmentDirection::kWriteI ? points_y : 1, count);
}

// The projected point of grid point (i, j), as ProjectGrid projects it, from the grids it names.
struct GridProjection {
  const double* grid_x;
  const double* grid_y;
  const double* z;
  std::size_t stride;
  ViewTransform view;
  std::pair<double, double> operator()(int i, int j) const {
    const double h = view.ScaleHeight(z[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(j)]);
    return {view.PictureX(grid_x[i], grid_y[j]), view.PictureY(grid_x[i], grid_y[j], h)};
  }
};

// What a later writing of the XY data file projects its grid points from, held by the writing
// itself: copies of GridX and GridY, and ZData as the run's shared copy of the sampled field
// (which nothing changes once made) or as a copy of its own. The caller may read another field or
// project another view before the file is finished; the records stay those of this drawing.
class FieldCopy {
 public:
  FieldCopy(const SampledField& field, std::shared_ptr<const MapField> shared, const ViewTransform& view)
      : grid_x_(field.GridX.data(), field.GridX.data() + field.GridX.upper() + 1),
        grid_y_(field.GridY.data(), field.GridY.data() + field.GridY.upper() + 1),
        field_(Covers(shared.get(), field.ZData) ? std::move(shared) : CopyOf(field.ZData)),
        project_{grid_x_.data(), grid_y_.data(), field_->z.data(), field_->z.stride(), view} {}
  FieldCopy(const FieldCopy&) = delete;
  FieldCopy& operator=(const FieldCopy&) = delete;
  std::pair<double, double> operator()(int i, int j) const { return project_(i, j); }

 private:
  static bool Covers(const MapField* shared, const Grid2D<double>& z) {
    return shared != nullptr && shared->z.upper_i() == z.upper_i() && shared->z.stride() == z.stride();
  }
  static std::shared_ptr<const MapField> CopyOf(const Grid2D<double>& z) {
    auto field = std::make_shared<MapField>();
    field->z = z;
    return field;
  }

  std::vector<double> grid_x_, grid_y_;
  std::shared_ptr<const MapField> field_;
  GridProjection project_;  // into the copies above
};

// ProjectedX/ProjectedY as a plain wireframe drew them, copied for a later writing: only for a
// projection that is not the one of the field and the view (a caller set it by hand).
class ProjectionCopy {
 public:
  ProjectionCopy(const Grid2D<double>& x, const Grid2D<double>& y) : x_(x), y_(y) {}
  std::pair<double, double> operator()(int i, int j) const { return {x_(i, j), y_(i, j)}; }

 private:
  Grid2D<double> x_, y_;
};

// Whether ProjectedX/ProjectedY hold, bit for bit, what `projection` gives every sampled point.
bool ProjectionIs(const ViewState& projected, const SampledGrid& grid, const GridProjection& projection) {
  const auto same = [](double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
  };
  for (int i = 1; i <= grid.points_x; ++i) {
    for (int j = 1; j <= grid.points_y; ++j) {
      const auto [sx, sy] = projection(i, j);
      if (!same(sx, projected.ProjectedX(i, j)) || !same(sy, projected.ProjectedY(i, j))) return false;
    }
  }
  return true;
}

// The written points of the grid points, numbered as the point grid numbers them, for the XY data
// file's runs of whole segments: `Projection` (FieldCopy or ProjectionCopy) holds what it reads
// and gives the projected point the drawing gave grid point (i, j), so the runs' records hold the
// values a record per segment would.
template <typename Projection>
class WrittenGridPoints final : public XYPointSource {
 public:
  template <typename... Args>
  explicit WrittenGridPoints(const WrittenPlace& place, Args&&... args)
      : place_(place), project_(std::forward<Args>(args)...) {}
  void WrittenPoints(uint32_t first, uint32_t stride, uint32_t count, double* out) const override {
    const uint32_t points_y = place_.points_y;
    int i = static_cast<int>(first / points_y) + 1;
    int j = static_cast<int>(first % points_y) + 1;
    // A run goes along j (stride 1) or along i (stride PointsY; with one point per column only
    // along i, where the two are the same).
    const bool along_i = stride == points_y;
    for (uint32_t k = 0; k < count; ++k) {
      const auto [sx, sy] = project_(i, j);
      const auto [x, y] = place_.Written(sx, sy);
      out[2 * k] = x;
      out[2 * k + 1] = y;
      if (along_i) {
        ++i;
      } else {
        ++j;
      }
    }
  }

 private:
  WrittenPlace place_;
  Projection project_;
};

// Whether any sampled point is masked (not a number). Only the phase angle masks points (the
// readers refuse values that are not finite), so every other field is passed without a look at
// its points: a turned frame of a big grid pays nothing for the mask.
bool AnyMasked(const SampledField& sampled, const SampledGrid& grid) {
  if (!sampled.PhaseAngle) return false;
  for (int i = 1; i <= grid.points_x; ++i) {
    const double* z = &sampled.ZData(i, 0);
    for (int j = 1; j <= grid.points_y; ++j) {
      if (std::isnan(z[j])) return true;
    }
  }
  return false;
}

// The stretches [first, end) of segment positions along one grid line whose two ends are both
// unmasked: `masked(k)` tells whether point k (0-based along the line) is masked.
template <typename Masked>
std::vector<std::pair<uint32_t, uint32_t>> UnmaskedStretches(uint32_t segments, const Masked& masked) {
  std::vector<std::pair<uint32_t, uint32_t>> stretches;
  uint32_t k = 0;
  while (k < segments) {
    while (k < segments && (masked(k) || masked(k + 1))) ++k;
    const uint32_t first = k;
    while (k < segments && !masked(k + 1)) ++k;
    if (k > first) stretches.emplace_back(first, k);
  }
  return stretches;
}

// The figure mode's layout of the wireframe; six figures draw wireframes into pictures 1 to 3 only.
FigureMode ChooseLayout(FigureMode mode, int figure_number) {
  if (mode == FigureMode::kNone || !FactsOf(mode).wireframes.Draws(figure_number)) return FigureMode::kNone;
  return mode;
}

// Fetches the picture of a layout other than kNone (which loads its window).
// The six-figure layout never writes.
Target MakeTarget(FigureMode layout, const SampledField& field, const WireframePass& pass,
                  PictureTargets& figures, Number& line_count) {
  Target target;
  target.place.placement = PicturePlacement::OfWireframe(layout, field.PlotMin);
  target.picture = &figures.WireframePicture(layout, pass.figure);
  if (layout != FigureMode::kSix) target.xy = pass.xy;
  target.line_count = &line_count;
  return target;
}

struct ClipContext {
  const Target& target;
  const SightlineSearch& search;
  const ViewTransform& view;  // projects the clipped ends as ProjectGrid projects grid points
  const Grid2D<std::int8_t>& table;
  double bisection_steps;
};

// The picture point of a masked grid point: its place in the grid plane at the lowest height.
PicturePoint MaskedPoint(const SampledField& sampled, const ViewTransform& view, const Target& target, int i,
                         int j) {
  const double x = sampled.GridX(i), y = sampled.GridY(j);
  return target.Drawn(view.PictureX(x, y), view.PictureY(x, y, view.ScaleHeight(sampled.ZMin)));
}

using Stretches = std::vector<std::pair<uint32_t, uint32_t>>;

// Walks the stretches of every line in the drawing order (the lines along j for i = 1..PointsX,
// then those along i): run(i, j, direction, count) for the `count` segments from (i, j) on.
template <typename Run>
void WalkStretches(const std::vector<Stretches>& lines, int px, const Run& run) {
  for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
    for (const auto& [first, end] : lines[static_cast<std::size_t>(k)]) {
      if (k < px) {
        run(k + 1, static_cast<int>(first) + 1, SegmentDirection::kWriteJ, end - first);
      } else {
        run(static_cast<int>(first) + 1, k - px + 1, SegmentDirection::kWriteI, end - first);
      }
    }
  }
}

// The plain drawing of a grid with masked points: each grid line's stretches of unmasked segments
// drawn whole, and written in the same order.
void DrawPlainMasked(const SampledField& sampled, const SampledGrid& grid, const ViewTransform& view,
                     std::shared_ptr<const MapField> field, Target& target, uint32_t segments_x,
                     uint32_t segments_y) {
  const Grid2D<double>& z = sampled.ZData;
  std::vector<Stretches> lines;
  lines.reserve(static_cast<std::size_t>(grid.points_x + grid.points_y));
  for (int i = 1; i <= grid.points_x; ++i) {
    lines.push_back(UnmaskedStretches(segments_y, [&](uint32_t k) { return std::isnan(z(i, k + 1)); }));
  }
  for (int j = 1; j <= grid.points_y; ++j) {
    lines.push_back(UnmaskedStretches(segments_x, [&](uint32_t k) { return std::isnan(z(k + 1, j)); }));
  }
  const int px = grid.points_x;
  double records = 0;
  WalkStretches(lines, px, [&](int i, int j, SegmentDirection direction, uint32_t count) {
    target.DrawWholeRun(i, j, direction, count);
    records += count;
  });
  if (target.xy == nullptr) return;
  target.CountRecords(records);
  const auto source =
      std::make_shared<const WrittenGridPoints<FieldCopy>>(target.place, sampled, std::move(field), view);
  const uint32_t stride = target.place.points_y;
  target.xy->WriteLater(
      [source, stride, px, lines = std::move(lines)](XYDataFile::LaterLines& out) {
        WalkStretches(lines, px, [&](int i, int j, SegmentDirection direction, uint32_t count) {
          WriteWholeRun(out, *source, stride, i, j, direction, count);
        });
      },
      3 * records);
}

void DrawPlain(const SampledField& sampled, const ViewState& projected, const SampledGrid& grid,
               const ViewTransform& view, std::shared_ptr<const MapField> field, Target& target) {
  const Grid2D<double>& px = projected.ProjectedX;
  const Grid2D<double>& py = projected.ProjectedY;
  const bool masked = AnyMasked(sampled, grid);
  std::vector<PicturePoint> points(static_cast<std::size_t>(grid.points_x) * grid.points_y);
  // The points of a line at a time, each layout in a loop of its own (the same expressions as
  // Target::Drawn, so the same floats): a turned frame of a big grid spends its time here.
  const auto fill = [&](const auto& drawn) {
    for (int i = 1; i <= grid.points_x; ++i) {
      PicturePoint* out = &points[static_cast<std::size_t>(i - 1) * grid.points_y];
      const double* sx = &px(i, 1);
      const double* sy = &py(i, 1);
      for (int j = 0; j < grid.points_y; ++j) out[j] = drawn(sx[j], sy[j]);
    }
  };
  const PicturePlacement& placement = target.place.placement;
  if (masked) {
    for (int i = 1; i <= grid.points_x; ++i) {
      PicturePoint* out = &points[static_cast<std::size_t>(i - 1) * grid.points_y];
      for (int j = 1; j <= grid.points_y; ++j) {
        out[j - 1] = std::isnan(sampled.ZData(i, j)) ? MaskedPoint(sampled, view, target, i, j)
                                                     : target.Drawn(px(i, j), py(i, j));
      }
    }
  } else if (placement.halved) {
    const double lift = placement.lift;
    fill([lift](double x, double y) {
      return PicturePoint{static_cast<float>(x / 2), static_cast<float>(-(lift + y / 2))};
    });
  } else {
    fill([](double x, double y) { return PicturePoint{static_cast<float>(x), static_cast<float>(-y)}; });
  }
  target.grid = target.picture->AddPointGrid(std::move(points));
  const auto segments_x = static_cast<uint32_t>(std::max(grid.points_x - 1, 0));
  const auto segments_y = static_cast<uint32_t>(std::max(grid.points_y - 1, 0));
  if (masked) {
    DrawPlainMasked(sampled, grid, view, std::move(field), target, segments_x, segments_y);
    return;
  }
  // Every segment is drawn whole: the picture takes each grid line at once.
  if (segments_y > 0) {
    for (int i = 1; i <= grid.points_x; ++i) target.DrawWholeRun(i, 1, SegmentDirection::kWriteJ, segments_y);
  }
  if (segments_x > 0) {
    for (int j = 1; j <= grid.points_y; ++j) target.DrawWholeRun(1, j, SegmentDirection::kWriteI, segments_x);
  }
  if (target.xy == nullptr) return;
  // The XY data file gets the same segments in the same order, line after line, on a thread of
  // its own while the run goes on.
  const double records = double(grid.points_x) * segments_y + double(grid.points_y) * segments_x;
  target.CountRecords(records);
  // The writing projects the points again from its own copy of the field, with the expressions
  // that gave ProjectedX/ProjectedY; a projection set some other way is copied instead.
  const GridProjection projection{sampled.GridX.data(), sampled.GridY.data(), sampled.ZData.data(),
                                  sampled.ZData.stride(), view};
  std::shared_ptr<const XYPointSource> source;
  if (ProjectionIs(projected, grid, projection)) {
    source =
        std::make_shared<const WrittenGridPoints<FieldCopy>>(target.place, sampled, std::move(field), view);
  } else {
    source = std::make_shared<const WrittenGridPoints<ProjectionCopy>>(target.place, px, py);
  }
  const int points_x = grid.points_x, points_y = grid.points_y;
  const uint32_t stride = target.place.points_y;
  target.xy->WriteLater(
      [source, points_x, points_y, stride, segments_x, segments_y](XYDataFile::LaterLines& out) {
        for (int i = 1; i <= points_x; ++i)
          WriteWholeRun(out, *source, stride, i, 1, SegmentDirection::kWriteJ, segments_y);
        for (int j = 1; j <= points_y; ++j)
          WriteWholeRun(out, *source, stride, 1, j, SegmentDirection::kWriteI, segments_x);
      },
      3 * records);
}

// The picture-plane ends of one clipped segment, as ClipAndDraw hands them to Emit.
struct ClippedPiece {
  double sx1, sy1, sx2, sy2;
  double middle =
      0;  // where the piece's middle lies along its segment: 0 at the segment's first end, 1 at its second
};

ClippedPiece Project(const ViewTransform& v, const WireSegment& s) {
  return {v.PictureX(s.x1, s.y1), v.PictureY(s.x1, s.y1, s.z1), v.PictureX(s.x2, s.y2),
          v.PictureY(s.x2, s.y2, s.z2), 0.5};
}

// The visible piece of a segment one of whose ends is hidden: `visible1` is the first end's entry.
ClippedPiece Bisect(const ClipContext& context, WireSegment s, double visible1) {
  if (visible1 < 0) {
    std::swap(s.x1, s.x2);
    std::swap(s.y1, s.y2);
    std::swap(s.z1, s.z2);
  }
  const double keep_x = s.x1, keep_y = s.y1, keep_z = s.z1;
  double t1 = 0, t2 = 1;  // the ends' places from the visible end (0) to the hidden one (1)
  for (double round = 1; round <= context.bisection_steps; round += 1) {
    const double mx = (s.x1 + s.x2) / 2, my = (s.y1 + s.y2) / 2, mz = (s.z1 + s.z2) / 2;
    const double mt = (t1 + t2) / 2;
    if (context.search.Visible(mx, my, mz)) {
      s.x1 = mx, s.y1 = my, s.z1 = mz;
      t1 = mt;
    } else {
      s.x2 = mx, s.y2 = my, s.z2 = mz;
      t2 = mt;
    }
  }
  s.x2 = keep_x, s.y2 = keep_y, s.z2 = keep_z;
  ClippedPiece piece = Project(context.view, s);
  piece.middle = visible1 < 0 ? 1 - t1 / 2 : t1 / 2;
  return piece;
}

// What the visibility table's entries of a segment's two ends ask for.
enum class Ends { kBothVisible, kBothHidden, kOneHidden };
Ends EndsOf(double visible1, double visible2) {
  if (visible1 > 0 && visible2 > 0) return Ends::kBothVisible;
  if (visible1 < 0 && visible2 < 0) return Ends::kBothHidden;
  return Ends::kOneHidden;
}

void ClipAndDraw(const ClipContext& context, const WireSegment& s, SegmentDirection direction, int i, int j) {
  const double visible1 = context.table(i, j);
  const double visible2 =
      direction == SegmentDirection::kWriteI ? context.table(i + 1, j) : context.table(i, j + 1);
  ClippedPiece piece{};
  switch (EndsOf(visible1, visible2)) {
    case Ends::kBothHidden:
      return;
    case Ends::kBothVisible:
      piece = Project(context.view, s);
      break;
    case Ends::kOneHidden:
      piece = Bisect(context, s, visible1);
      break;
  }
  context.target.Emit(piece.sx1, piece.sy1, piece.sx2, piece.sy2);
}

// What clipping left of one line of the drawing order: the stretches of its segments drawn whole
// (positions begin..end along the line) and the pieces of those with one hidden end.
struct ClippedLine {
  std::vector<std::pair<uint32_t, uint32_t>> whole;
  std::vector<std::pair<uint32_t, ClippedPiece>> pieces;  // position along the line, piece
};

// Walks line k of the drawing order (the lines along j for k < px, then the lines along i) as it
// is drawn: whole(i, j, direction, count) for each stretch of segments drawn whole from grid
// point (i, j) on, piece(i, j, direction, piece) for the clipped piece of the segment from (i, j).
template <typename Whole, typename Piece>
void WalkLine(const ClippedLine& line, int k, int px, const Whole& whole, const Piece& piece) {
  const bool along_j = k < px;
  const int fixed = along_j ? k + 1 : k - px + 1;
  const SegmentDirection direction = along_j ? SegmentDirection::kWriteJ : SegmentDirection::kWriteI;
  const auto point = [&](uint32_t position) {
    return along_j ? std::pair{fixed, static_cast<int>(position) + 1}
                   : std::pair{static_cast<int>(position) + 1, fixed};
  };
  std::size_t w = 0, p = 0;
  while (w < line.whole.size() || p < line.pieces.size()) {
    if (p == line.pieces.size() || (w < line.whole.size() && line.whole[w].first < line.pieces[p].first)) {
      const auto [first, end] = line.whole[w];
      const auto [i, j] = point(first);
      whole(i, j, direction, end - first);
      ++w;
    } else {
      const auto& [position, clipped] = line.pieces[p];
      const auto [i, j] = point(position);
      piece(i, j, direction, clipped);
      ++p;
    }
  }
}

// Clipped drawing in bands: line k of the drawing order (the lines along j for i = 1..PointsX,
// then the lines along i for j = 1..PointsY) is clipped into a list of its own, on as many
// threads as the bisection is worth; the lists are then drawn one after the other, and written
// in the same order on the XY data file's own thread, so the display list and the XY data file
// hold the same segments in the same order whatever the thread count. Only the pieces with a
// hidden end cost much (each bisection round tests a line of sight), and a turned view has
// thousands of them. The lines along j also fill the picture points of their column.
void DrawClipped(const SampledField& sampled, const SampledGrid& grid, const ClipContext& context,
                 Target& target, int thread_count, std::vector<float>* line_heights,
                 std::shared_ptr<const MapField> field, StageProgress* progress,
                 std::vector<uint32_t>* piece_lines) {
  const double* gx = sampled.GridX.data();
  const double* gy = sampled.GridY.data();
  const ViewTransform& view = context.view;
  const Grid2D<std::int8_t>& table = context.table;
  const auto height = [&](int i, int j) { return view.ScaleHeight(sampled.ZData(i, j)); };
  const auto masked = [&](int i, int j) { return std::isnan(sampled.ZData(i, j)); };
  // The projected point of grid point (i, j), as a segment drawn whole has it at that end.
  const GridProjection projected{gx, gy, sampled.ZData.data(), sampled.ZData.stride(), view};
  const int px = grid.points_x, py = grid.points_y;
  std::vector<PicturePoint> points(static_cast<std::size_t>(px) * py);
  std::vector<ClippedLine> bands(static_cast<std::size_t>(px + py));
  // Two parts of the stage for clipping the lines, one for drawing them.
  ProgressSteps steps(progress, 3LL * (px + py));
  const auto clip_line = [&](int k) {
    const SightlineSearch local = context.search;  // a copy per line: no cache line shared between threads
    const ClipContext own{context.target, local, view, table, context.bisection_steps};
    ClippedLine& out = bands[static_cast<std::size_t>(k)];
    const auto keep = [&out](uint32_t position, Ends ends, const auto& piece) {
      if (ends == Ends::kBothHidden) return;
      if (ends == Ends::kOneHidden) {
        out.pieces.emplace_back(position, piece());
      } else if (!out.whole.empty() && out.whole.back().second == position) {
        ++out.whole.back().second;
      } else {
        out.whole.emplace_back(position, position + 1);
      }
    };
    if (k < px) {
      const int i = k + 1;
      PicturePoint* column = &points[static_cast<std::size_t>(i - 1) * py];
      for (int j = 1; j <= py; ++j) {
        if (std::isnan(sampled.ZData(i, j))) {
          column[j - 1] = MaskedPoint(sampled, view, target, i, j);
          continue;
        }
        const auto [sx, sy] = projected(i, j);
        column[j - 1] = target.Drawn(sx, sy);
      }
      for (int j = 1; j < py; ++j) {
        const double visible1 = table(i, j);
        if (masked(i, j) || masked(i, j + 1)) continue;
        keep(static_cast<uint32_t>(j - 1), EndsOf(visible1, table(i, j + 1)), [&] {
          return Bisect(own, {gx[i], gy[j], height(i, j), gx[i], gy[j + 1], height(i, j + 1)}, visible1);
        });
      }
    } else {
      const int j = k - px + 1;
      for (int i = 1; i < px; ++i) {
        if (masked(i, j) || masked(i + 1, j)) continue;
        const double visible1 = table(i, j);
        keep(static_cast<uint32_t>(i - 1), EndsOf(visible1, table(i + 1, j)), [&] {
          return Bisect(own, {gx[i], gy[j], height(i, j), gx[i + 1], gy[j], height(i + 1, j)}, visible1);
        });
      }
    }
    steps.DoneMany(2);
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
  target.grid = target.picture->AddPointGrid(std::move(points));

  double records = 0;  // what the XY data file will get
  for (int k = 0; k < px + py; ++k) {
    ClippedLine& line = bands[static_cast<std::size_t>(k)];
    WalkLine(
        line, k, px,
        [&](int i, int j, SegmentDirection direction, uint32_t count) {
          target.DrawWholeRun(i, j, direction, count);
          records += count;
        },
        [&](int i, int j, SegmentDirection direction, const ClippedPiece& piece) {
          target.Draw(piece.sx1, piece.sy1, piece.sx2, piece.sy2);
          records += 1;
          if (line_heights != nullptr) {
            const double z1 = sampled.ZData(i, j);
            const double z2 =
                direction == SegmentDirection::kWriteJ ? sampled.ZData(i, j + 1) : sampled.ZData(i + 1, j);
            line_heights->push_back(static_cast<float>(z1 + piece.middle * (z2 - z1)));
          }
          if (piece_lines != nullptr) {
            piece_lines->push_back(
                static_cast<uint32_t>(direction == SegmentDirection::kWriteJ ? i - 1 : px + j - 1));
          }
        });
    if (target.xy == nullptr) line = ClippedLine{};  // drawn: its memory goes back at once
    steps.Done();
  }
  if (target.xy == nullptr) return;

  // The XY data file gets the same segments in the same order on a thread of its own, while the
  // run goes on to paint; each line's list goes back once it is written.
  target.CountRecords(records);
  const auto source =
      std::make_shared<const WrittenGridPoints<FieldCopy>>(target.place, sampled, std::move(field), view);
  target.xy->WriteLater(
      [source, lines = std::move(bands), place = target.place, px](XYDataFile::LaterLines& out) mutable {
        for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
          WalkLine(
              lines[static_cast<std::size_t>(k)], k, px,
              [&](int i, int j, SegmentDirection direction, uint32_t count) {
                WriteWholeRun(out, *source, place.points_y, i, j, direction, count);
              },
              [&](int, int, SegmentDirection, const ClippedPiece& piece) {
                const auto [x1, y1] = place.Written(piece.sx1, piece.sy1);
                const auto [x2, y2] = place.Written(piece.sx2, piece.sy2);
                out.WriteSegmentRecord(x1, y1, x2, y2);
              });
          lines[static_cast<std::size_t>(k)] = ClippedLine{};  // written: its memory goes back at once
        }
      },
      3 * records);
}

}  // namespace

void DrawWireframe(const SessionSettings& settings, const SampledField& field, const ViewState& projected,
                   const ViewTransform& view, const WireframePass& pass, PictureTargets& figures,
                   Number& line_count) {
  const FigureMode layout = ChooseLayout(pass.mode, pass.figure);
  if (layout == FigureMode::kNone) return;
  const SampledGrid grid = CheckSampledGrid(settings, field, "DrawWireframe");
  if (pass.hidden_line) {
    CheckCovers(projected.VisibilityTable, "VisibilityTable", grid, "DrawWireframe", "ComputeVisibility");
  } else {
    CheckCovers(projected.ProjectedX, "ProjectedX", grid, "DrawWireframe", "ProjectGrid");
    CheckCovers(projected.ProjectedY, "ProjectedY", grid, "DrawWireframe", "ProjectGrid");
  }
  Target target = MakeTarget(layout, field, pass, figures, line_count);
  if (grid.points_x == 0 || grid.points_y == 0) return;

  target.place.points_y = static_cast<uint32_t>(grid.points_y);
  if (!pass.hidden_line) {
    DrawPlain(field, projected, grid, view, pass.field, target);
    return;
  }
  const SightlineSearch* search = pass.search;
  std::optional<SightlineSearch> own;
  if (search == nullptr) search = &own.emplace(settings, field, view, grid, true);
  DrawClipped(field, grid, {target, *search, view, projected.VisibilityTable, pass.bisection_steps}, target,
              pass.thread_count, pass.line_heights, pass.field, pass.progress, pass.piece_lines);
}

void DrawClippedSegment(const SessionSettings& settings, const SampledField& field,
                        const ViewState& projected, const ViewTransform& view, const WireframePass& pass,
                        PictureTargets& figures, Number& line_count, const WireSegment& segment,
                        SegmentDirection direction, int i, int j) {
  const SampledGrid grid = CheckSampledGrid(settings, field, "DrawClippedSegment");
  CheckCovers(projected.VisibilityTable, "VisibilityTable", grid, "DrawClippedSegment", "ComputeVisibility");
  const int i2 = direction == SegmentDirection::kWriteI ? i + 1 : i;
  const int j2 = direction == SegmentDirection::kWriteJ ? j + 1 : j;
  if (i < 1 || j < 1 || i2 > grid.points_x || j2 > grid.points_y) {
    throw Error("DrawClippedSegment: the segment from grid point (" + NumberToText(i) + ", " +
                NumberToText(j) + ") to (" + NumberToText(i2) + ", " + NumberToText(j2) +
                ") lies outside the sampled grid of " + NumberToText(grid.points_x) + " x " +
                NumberToText(grid.points_y) + " points.");
  }
  const FigureMode layout = ChooseLayout(pass.mode, pass.figure);
  if (layout == FigureMode::kNone) return;
  const Target target = MakeTarget(layout, field, pass, figures, line_count);
  const SightlineSearch search(settings, field, view, grid, false);
  ClipAndDraw({target, search, view, projected.VisibilityTable, pass.bisection_steps}, segment, direction, i,
              j);
}

}  // namespace qbem
