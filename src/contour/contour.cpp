// The contour map: DrawContours.
//
// Notation. The map is traced cell by cell over the sampled grid, cell (i, j) for i = 1 ..
// PointsX-1 (outer loop) and j = 1 .. PointsY-1 (inner loop). Its corners and edges are
//
//        4 (i, j+1) ---- edge 3 ---- 3 (i+1, j+1)
//            |                            |
//          edge 4                       edge 2
//            |                            |
//        1 (i, j)   ---- edge 1 ---- 2 (i+1, j)
//
// counter-clockwise in grid coordinates (x = GridX(i), y = GridY(j), both from 0), edge k running
// from corner k to corner k+1 and edge 4 back to corner 1. A cell is StepX wide and StepY high.
// Crossings are found and paired in grid coordinates; only the ends of a segment go to picture
// coordinates, through the first two rows of the view matrix about the centre:
//     SX = ViewM11 (x - CenterX) + ViewM12 (y - CenterY)
//     SY = ViewM21 (x - CenterX) + ViewM22 (y - CenterY)            (SY grows upward)
// The layout then places them (core/picture_placement.h): the one-figure layout halves both and
// lifts y by -HalfPlotMin (HalfPlotMin = PlotMin / 2 is negative), so the map fills the upper half
// of the single picture; the two- and six-figure layouts take (SX, SY) as they are. Pictures have y pointing
// down, so a point is drawn at (x, -y) and written to the XY data file as (x, y).
//
// Frame. The sides A-B, C-D, A-C, B-D of the rectangle A = (0, 0), B = (0, EndY), C = (EndX, 0),
// D = (EndX, EndY), which encloses exactly the sampled points, also for a fractional row step.
// Its picture follows the figure mode; "2D Contour" only keeps the two-figure frame out of the
// file (that file is the contour-only ".xy").
//
// Levels. Pass 1 takes the levels 0, s, 2s, ... (LevelTop + 1 of them), pass 2 the levels -s, -2s,
// ... (-LevelBottom - 1 of them), s being ContourStep. The counts come from the base interval, so
// the doubled and quadrupled steps of the six-figure layout reach farther with the same count; the
// levels beyond the data draw nothing, and a pass whose count is below 1 draws nothing at all.
//
// Corner rule. At level L every corner gets its delta d = z - L; a delta of exactly 0 becomes
// -LevelEpsilon, so a corner on the level counts as below it. An edge is crossed when the signs
// of its two deltas differ. (The product of two deltas would say the same, but for deltas under
// about 1e-154 it underflows to 0 and fakes a crossing.) A cell thus has 0, 2 or 4 crossings,
// numbered in the order of the edges 1 to 4. A cell with a corner that is not a number (a masked
// point of the phase angle) draws nothing: no line runs into a place that has no value.
//
// Interpolation, linear along the edge, dk being the delta of corner k:
//     edge 1: x = x1 - StepX d1 / (d2 - d1)        edge 2: y = y2 - StepY d2 / (d3 - d2)
//     edge 3: x = x3 + StepX d3 / (d4 - d3)        edge 4: y = y4 + StepY d4 / (d1 - d4)
// the other coordinate being that of the edge. The deltas of a crossed edge differ in sign, so the
// divisor is never 0.
//
// Cases. Two crossings give one segment, from crossing 1 to crossing 2. Four crossings (a saddle)
// pair crossing 1 with the nearer of its neighbours 2 and 4, by squared distance in grid
// coordinates: farther from 2 than from 4 gives the segments 1-4 then 2-3; otherwise, ties
// included, 3-4 then 1-2.
//
// Phase angle. A map of the phase angle (Session::PhaseAngle) has a cut at +-180 degrees where
// the angle jumps by a whole turn; a cell whose corners lie more than half a turn apart straddles
// it. Traced as it is, such a cell would draw every level between its corners along the cut; it
// is traced with its negative corners a turn up instead (core/phase.h), against each level's
// place in that same turn, so only the levels the phase really passes there are drawn, each in
// its own colour and steps. A level's steps are those of its value: +-180 degrees / s at most.
//
// Tolerances. LevelEpsilon = 1e-6 (ZMax - ZMin): a millionth of the data range, too small to see
// and large enough to keep a cut-off corner's crossing off 0 / 0. In the normalised dB mode ZMax
// and ZMin are in dB while the data run from -1 to 0, so the epsilon is relatively larger there
// (4e-5 with a 40 dB cutoff); that is harmless and kept. A constant field (ZMax = ZMin) would have
// no epsilon at all: it gets its frame and no levels.
//
// Speed. A level can cross a cell only when it lies in [lowest corner, highest corner) -- a corner
// equal to the level is below it -- so each cell visits only the level indices of that span, in
// the order of the plain loop over all levels. The span's index bounds come from a division and
// may be off by one through rounding, so they are widened by one on each side and every level is
// then compared with the corners exactly (against the closed span, which also holds if the
// epsilon were ever negative) before it is traced as before. Display list and records are those
// of the plain loop, byte for byte.
//
// Record. For the figure windows' view options the stage may also keep, per contour segment, its
// level in steps and the edges its ends lie on (ContourPiece). It comes out in the drawing order:
// cells by column, and within a cell the levels in pass order, so the pieces of one column that
// end on a shared edge follow each other in the same order on both sides of it.

#include "contour/contour.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/number.h"
#include "core/parallel_ranges.h"
#include "core/phase.h"
#include "core/picture_placement.h"
#include "core/view_transform.h"

namespace qbem {

namespace {

constexpr double kEpsilonFraction = 0.000001;  // LevelEpsilon per unit of ZMax - ZMin
constexpr int64_t kIndexMargin = 1;            // level indices added on each side of a cell's span
constexpr int kMinColumnsPerRun = 16;          // columns of cells a worker thread takes at least

using Layout = FigureMode;

// The figure mode decides first; a six-figure map exists only for the pictures 4 to 6.
Layout ChooseLayout(FigureMode mode, int figure_number) {
  if (mode == FigureMode::kNone || !FactsOf(mode).maps.Draws(figure_number)) return FigureMode::kNone;
  return mode;
}

// One pass of levels: m * unit for the indices m = first, first + 1, ..., last_by_count.
struct PassLevels {
  double unit;           // ContourStep in pass 1, -ContourStep in pass 2
  double first;          // 0 in pass 1 (level 0), 1 in pass 2
  double last_by_count;  // first + count - 1; below first when the count is below 1
};

PassLevels MakePass(const SampledField& field, int pass, double step) {
  if (pass == 1) return {step, 0, std::floor(field.LevelTop + 1) - 1};
  return {-step, 1, std::floor(-field.LevelBottom - 1)};
}

// The largest index whose level does not lie beyond the data in the pass's direction.
double FarIndex(const PassLevels& pass, double zmin, double zmax) {
  return std::floor(std::fmax(zmin / pass.unit, zmax / pass.unit));
}

double PassLevelCount(const PassLevels& pass, double zmin, double zmax) {
  const double last = std::fmin(pass.last_by_count, FarIndex(pass, zmin, zmax));
  return last < pass.first ? 0 : last - pass.first + 1;
}

// Where the segments go and how their ends are placed.
class SegmentSink {
 public:
  SegmentSink(Number& line_count, Picture& picture, XYDataFile* out, Layout layout, double plot_min,
              const ViewTransform& view)
      : line_count_(line_count),
        picture_(picture),
        out_(out),
        records_(out == nullptr           ? 0
                 : layout == Layout::kOne ? 1
                 : layout == Layout::kTwo ? 2
                                          : 0),
        placement_(PicturePlacement::OfMap(layout, plot_min)),
        view_(view) {}

  // The layout's point, y upward, of the grid-plane point (x, y).
  void Place(double x, double y, double& px, double& py) const {
    std::tie(px, py) = placement_.Place(view_.PictureX(x, y), view_.FlatY(x, y));
  }

  // Draws the line between two placed points and writes it as often as the layout says.
  void Line(double x1, double y1, double x2, double y2, Rgb colour, int records) {
    picture_.Line(x1, -y1, x2, -y2, colour);
    for (int r = 0; r < records; ++r) {
      out_->WriteSegmentRecord(x1, y1, x2, y2);
      line_count_ = line_count_ + 3;
    }
  }

  // A contour segment between two grid-plane points.
  void Contour(double gx1, double gy1, double gx2, double gy2, Rgb colour) {
    double x1, y1, x2, y2;
    Place(gx1, gy1, x1, y1);
    Place(gx2, gy2, x2, y2);
    Line(x1, y1, x2, y2, colour, records_);
  }

 private:
  Number& line_count_;
  Picture& picture_;
  XYDataFile* out_;
  int records_;
  PicturePlacement placement_;
  ViewTransform view_;  // its first two rows and the centre turn and tilt the map
};

// The frame sides in their order; written once where the layout writes the frame.
void DrawFrame(const SampledField& field, SegmentSink& sink, bool written) {
  const double end_x = field.EndX, end_y = field.EndY;
  double ax, ay, bx, by, cx, cy, dx, dy;
  sink.Place(0, 0, ax, ay);
  sink.Place(0, end_y, bx, by);
  sink.Place(end_x, 0, cx, cy);
  sink.Place(end_x, end_y, dx, dy);
  const int records = written ? 1 : 0;
  sink.Line(ax, ay, bx, by, kFrameColour, records);
  sink.Line(cx, cy, dx, dy, kFrameColour, records);
  sink.Line(ax, ay, cx, cy, kFrameColour, records);
  sink.Line(bx, by, dx, dy, kFrameColour, records);
}

// The four corners of a cell in grid coordinates with their values.
struct Cell {
  double x1, x2, y1, y2;  // x1 = GridX(i), x2 = GridX(i+1), y1 = GridY(j), y2 = GridY(j+1)
  double z[4];            // corners 1 to 4
};

inline bool Crossed(double da, double db) {
  return (da <= 0 && db > 0) || (da > 0 && db <= 0);
}

// What the view options keep of the contour lines as they are drawn (ContourPiece): the line's
// level in steps and the edges of its ends; nothing when `pieces` is null.
struct PieceRecord {
  std::vector<ContourPiece>* pieces;
  uint32_t cell;  // of the cell being traced
  void Add(int32_t level, int first_edge, int second_edge) const {
    if (pieces != nullptr) pieces->push_back(ContourPiece::Of(cell, level, first_edge, second_edge));
  }
};

// The segments that one run of columns of cells traced, in the order they were traced, kept for
// the sink: the runs are traced on the worker threads and drawn and written one after the other.
struct TracedSegments {
  struct Segment {
    double gx1, gy1, gx2, gy2;  // grid-plane ends
    Rgb colour;
  };
  std::vector<Segment> segments;
  std::vector<ContourPiece> pieces;
  void Contour(double gx1, double gy1, double gx2, double gy2, Rgb colour) {
    segments.push_back({gx1, gy1, gx2, gy2, colour});
  }
};

// Finds the crossings of one level in a cell and keeps its segments; `steps` is the level in
// contour steps, for the record.
inline void TraceLevel(const Cell& cell, double level, int32_t steps, double epsilon, double step_x,
                       double step_y, Rgb colour, TracedSegments& sink, const PieceRecord& record) {
  double d[4];
  for (int k = 0; k < 4; ++k) {
    d[k] = cell.z[k] - level;
    if (d[k] == 0) d[k] = -epsilon;
  }
  double cross_x[4], cross_y[4];
  int edge[4];  // the edge of each crossing, 0 to 3
  int n = 0;
  if (Crossed(d[0], d[1])) {
    cross_x[n] = cell.x1 - step_x * d[0] / (d[1] - d[0]);
    edge[n] = 0;
    cross_y[n++] = cell.y1;
  }
  if (Crossed(d[1], d[2])) {
    cross_x[n] = cell.x2;
    edge[n] = 1;
    cross_y[n++] = cell.y1 - step_y * d[1] / (d[2] - d[1]);
  }
  if (Crossed(d[2], d[3])) {
    cross_x[n] = cell.x2 + step_x * d[2] / (d[3] - d[2]);
    edge[n] = 2;
    cross_y[n++] = cell.y2;
  }
  if (Crossed(d[3], d[0])) {
    cross_x[n] = cell.x1;
    edge[n] = 3;
    cross_y[n++] = cell.y2 + step_y * d[3] / (d[0] - d[3]);
  }
  if (n == 2) {
    sink.Contour(cross_x[0], cross_y[0], cross_x[1], cross_y[1], colour);
    record.Add(steps, edge[0], edge[1]);
  } else if (n == 4) {
    const double dist12 = (cross_x[0] - cross_x[1]) * (cross_x[0] - cross_x[1]) +
                          (cross_y[0] - cross_y[1]) * (cross_y[0] - cross_y[1]);
    const double dist14 = (cross_x[0] - cross_x[3]) * (cross_x[0] - cross_x[3]) +
                          (cross_y[0] - cross_y[3]) * (cross_y[0] - cross_y[3]);
    if (dist12 > dist14) {
      sink.Contour(cross_x[0], cross_y[0], cross_x[3], cross_y[3], colour);
      sink.Contour(cross_x[1], cross_y[1], cross_x[2], cross_y[2], colour);
      record.Add(steps, 0, 3);
      record.Add(steps, 1, 2);
    } else {
      sink.Contour(cross_x[2], cross_y[2], cross_x[3], cross_y[3], colour);
      sink.Contour(cross_x[0], cross_y[0], cross_x[1], cross_y[1], colour);
      record.Add(steps, 2, 3);
      record.Add(steps, 0, 1);
    }
  }
}

Rgb LevelColour(double level, Layout layout) {
  if (level == 0) return kLevelZeroColour;
  if (level > 0) return kLevelAboveColour;
  return layout == Layout::kSix ? kLevelBelowSixColour : kLevelBelowColour;
}

// A pass ready for the cell loop: the indices it may visit at all, as integers.
struct PassIndices {
  double unit;
  int64_t first, last;  // last < first: the pass draws nothing
};

// A cell of the phase angle across its cut: its corners and the levels taken in the turn from 0
// to 360 degrees. Every level of the whole turn, (-180, 180], is tried: the phase passes levels
// there that lie beyond the field's extremes (between the largest angle and 180, or between -180
// and the smallest), which the passes' counts leave out. Pass 1's levels 0, s, 2s, ... up to 180,
// then pass 2's -s, -2s, ... above -180, each in its own colour and steps. A pass that draws
// nothing in the other cells (a negative interval draws the frame only) draws nothing here either.
void TraceAcrossPhaseCut(const Cell& cell, double step, const PassIndices passes[2], double epsilon,
                         double step_x, double step_y, Layout layout, TracedSegments& sink,
                         const PieceRecord& record) {
  const double unit = std::fabs(step);
  if (!(unit > 0)) return;
  const bool draws_above = passes[0].last >= passes[0].first, draws_below = passes[1].last >= passes[1].first;
  if (!draws_above && !draws_below) return;
  Cell turned = cell;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (double& z : turned.z) {
    z = UnwrappedPhaseAngle(z);
    lo = std::min(lo, z);
    hi = std::max(hi, z);
  }
  const auto trace = [&](int64_t m, double level) {
    const double turned_level = UnwrappedPhaseAngle(level);
    if (turned_level < lo || turned_level > hi) return;
    TraceLevel(turned, turned_level, static_cast<int32_t>(m), epsilon, step_x, step_y,
               LevelColour(level, layout), sink, record);
  };
  if (draws_above) {
    for (int64_t m = 0; static_cast<double>(m) * unit <= kHalfCycleDegrees; ++m)
      trace(m, static_cast<double>(m) * unit);
  }
  if (draws_below) {
    for (int64_t m = 1; static_cast<double>(m) * unit < kHalfCycleDegrees; ++m)
      trace(-m, -static_cast<double>(m) * unit);
  }
}

}  // namespace

double ContourLevelCount(const SampledField& field, double step) {
  const double zmax = field.ZMax, zmin = field.ZMin;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (std::isnan(zmax) || std::isnan(zmin) || std::isnan(field.LevelTop) || std::isnan(field.LevelBottom)) {
    return kNaN;
  }
  if (zmax == zmin) return 0;
  double count = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    count = std::fmax(count, PassLevelCount(MakePass(field, pass, step), zmin, zmax));
  }
  return count;
}

// The passes' index ranges as DrawContours walks them: each pass's count, cut one index beyond
// the last level that reaches into the data.
void MakePassIndices(const SampledField& field, double step, PassIndices passes[2]) {
  const double zmax = field.ZMax, zmin = field.ZMin;
  for (int p = 0; p < 2; ++p) {
    const PassLevels levels = MakePass(field, p + 1, step);
    const double last = std::fmin(levels.last_by_count, FarIndex(levels, zmin, zmax) + 1);
    passes[p] = {levels.unit, static_cast<int64_t>(levels.first),
                 last < levels.first ? static_cast<int64_t>(levels.first) - 1 : static_cast<int64_t>(last)};
  }
}

double ContourCrossingCount(const SampledField& field, double step) {
  const double zmax = field.ZMax, zmin = field.ZMin;
  if (!(zmax > zmin)) return 0;
  PassIndices passes[2];
  MakePassIndices(field, step, passes);
  const long points_x = static_cast<long>(RoundHalfEven(field.PointsX));
  const long points_y = field.PointsY;
  if (points_x < 2 || points_y < 2 || !field.ZData.allocated()) return 0;
  // Every level crossing every cell bounds the count; when that is small enough the cells need
  // not be looked at (the usual case, which keeps the check cheap next to the drawing).
  double levels = 0;
  for (const PassIndices& pass : passes) {
    if (pass.last >= pass.first) levels += static_cast<double>(pass.last - pass.first + 1);
  }
  const double cells = static_cast<double>(points_x - 1) * static_cast<double>(points_y - 1);
  if (cells * levels <= kMaxContourCrossings) return cells * levels;

  // The integers in (a, b] for a cell's a = lo / unit and b = hi / unit: the levels of [lo, hi)
  // but for levels that meet a corner exactly, close enough for a bound on memory. With a and b
  // clamped to [first - 1, last] both are at least -1, so truncating them plus 2 floors them.
  struct Range {
    double inverse, low, high;
  } ranges[2];
  int range_count = 0;
  for (const PassIndices& pass : passes) {
    if (pass.last < pass.first) continue;
    ranges[range_count++] = {1 / pass.unit, static_cast<double>(pass.first - 1),
                             static_cast<double>(pass.last)};
  }
  const double* zdata = field.ZData.data();
  const std::size_t stride = field.ZData.stride();
  // Columns of cells in runs on the kept worker threads; the runs' whole counts add up exactly.
  std::atomic<int64_t> count{0};
  ParallelRanges(1, static_cast<int>(points_x), kMinColumnsPerRun, [&](int, int first, int last) {
    int64_t run_count = 0;
    for (long i = first; i < last; ++i) {
      const double* column = zdata + i * stride;
      const double* next_column = column + stride;
      for (long j = 1; j < points_y; ++j) {
        const double z1 = column[j], z2 = next_column[j], z3 = next_column[j + 1], z4 = column[j + 1];
        if (std::isnan(z1) || std::isnan(z2) || std::isnan(z3) || std::isnan(z4)) continue;  // draws nothing
        const double lo12 = z1 < z2 ? z1 : z2, lo34 = z3 < z4 ? z3 : z4;
        const double hi12 = z1 < z2 ? z2 : z1, hi34 = z3 < z4 ? z4 : z3;
        const double lo = lo12 < lo34 ? lo12 : lo34, hi = hi12 < hi34 ? hi34 : hi12;
        for (int r = 0; r < range_count; ++r) {
          const Range& range = ranges[r];
          double a = lo * range.inverse, b = hi * range.inverse;
          if (a > b) std::swap(a, b);
          a = a < range.low ? range.low : (a > range.high ? range.high : a);
          b = b < range.low ? range.low : (b > range.high ? range.high : b);
          run_count += static_cast<int64_t>(b + 2) - static_cast<int64_t>(a + 2);
        }
      }
    }
    count.fetch_add(run_count, std::memory_order_relaxed);
  });
  return static_cast<double>(count.load());
}

namespace {

// Why a normalised field asks for so many levels, when normalisation is the cause: divided by its
// maximum, a field whose largest value is tiny next to the magnitude of its smallest (the real
// part of a component that is nearly all negative) reaches far below -1.
std::string NormalisationCause(const SessionSettings& settings, const SampledField& field) {
  if (!(settings.Normalization == 1 && settings.DBTransformation == 0 && field.ZMin < -1))
    return std::string();
  return " The maximum of the field is tiny: its smallest value is " + NumberToLabelText(-field.ZMin) +
         " times as large in magnitude, so normalising by the maximum stretches the values from 1 down to " +
         NumberToLabelText(field.ZMin) +
         ". Clear \"Normalization by the Maximum\", choose another quantity, or";
}

}  // namespace

void CheckContourStep(const SessionSettings& settings, const SampledField& field, double step) {
  const std::string where = " (from the box \"Contour Interval (Lin/db)\")";
  if (!std::isfinite(step) || step == 0) {
    throw Error("The contour step " + NumberToText(step) + where +
                " cannot space the contour levels: it must be a finite number other than 0.");
  }
  const double count = ContourLevelCount(field, step);
  if (std::isnan(count)) {
    throw Error("The contour levels of the step " + NumberToText(step) + where +
                " cannot be counted: the field's extremes or level counts are not numbers (ZMax " +
                NumberToText(field.ZMax) + ", ZMin " + NumberToText(field.ZMin) + ").");
  }
  if (count > kMaxContourLevels) {
    const std::string cause = NormalisationCause(settings, field);
    throw Error("The contour step " + NumberToText(step) + where + " would take " +
                (std::isfinite(count) ? NumberToText(count) : std::string("endlessly many")) +
                " contour levels in one pass; at most " + NumberToText(kMaxContourLevels) + " can be drawn." +
                (cause.empty() ? " Enter" : cause + " enter") + " a larger contour interval.");
  }
  // The levels are few enough, but each may cross every cell: a rough field with a fine step
  // would draw more lines than memory holds.
  const double crossings = ContourCrossingCount(field, step);
  if (crossings > kMaxContourCrossings) {
    const std::string cause = NormalisationCause(settings, field);
    throw Error("The contour step " + NumberToText(step) + where + " would draw about " +
                NumberToText(crossings) + " contour lines through the cells of this field; at most " +
                NumberToText(kMaxContourCrossings) + " can be drawn." +
                (cause.empty() ? " Enter" : cause + " enter") + " a larger contour interval.");
  }
}

void DrawContours(const SessionSettings& settings, const SampledField& field, const ViewTransform& view,
                  const ContourPass& pass, PictureTargets& figures, Number& line_count,
                  std::vector<ContourPiece>* pieces, StageProgress* progress) {
  const double step = pass.step;
  CheckContourStep(settings, field, step);

  const Layout layout = ChooseLayout(pass.mode, pass.figure);
  if (layout == Layout::kNone) return;
  Picture& picture = figures.ContourPicture(layout, pass.figure);
  SegmentSink sink(line_count, picture, pass.xy, layout, field.PlotMin, view);

  DrawFrame(field, sink, pass.xy != nullptr && pass.frame_written);

  const double zmax = field.ZMax, zmin = field.ZMin;
  if (zmax == zmin) return;  // a constant field has no contour levels
  const double epsilon = (zmax - zmin) * kEpsilonFraction;

  // The indices a pass may visit: its count, cut one index beyond the last level that reaches
  // into the data. CheckContourStep bounds both, so they fit an integer.
  PassIndices passes[2];
  MakePassIndices(field, step, passes);

  const long points_x = static_cast<long>(RoundHalfEven(field.PointsX));
  const long points_y = field.PointsY;
  const double step_x = settings.StepX, step_y = settings.StepY;  // the cell sizes
  const double* grid_x = field.GridX.data();
  const double* grid_y = field.GridY.data();
  const double* zdata = field.ZData.data();
  const std::size_t stride = field.ZData.stride();
  const bool phase_angle = field.PhaseAngle;
  constexpr double kInf = std::numeric_limits<double>::infinity();

  // Columns of cells in runs on the kept worker threads, each run tracing into a list of its own;
  // the lists are then drawn and written in the order of the runs, so the picture, the XY data
  // file and the record are those of one pass over the cells whatever the thread count.
  const int first_column = 1, end_column = static_cast<int>(std::max(points_x, 1L));
  std::vector<TracedSegments> traced(
      static_cast<std::size_t>(ParallelRuns(first_column, end_column, kMinColumnsPerRun)));
  // Half the stage for tracing the columns, half for drawing and writing what they traced.
  const long long columns = std::max(end_column - first_column, 1);
  ProgressSteps progress_steps(progress, 2 * columns);
  ParallelRanges(first_column, end_column, kMinColumnsPerRun, [&](int run, int first, int last) {
    TracedSegments& mine = traced[static_cast<std::size_t>(run)];
    Cell cell;
    PieceRecord record{pieces != nullptr ? &mine.pieces : nullptr, 0};
    for (long i = first; i < last; ++i) {
      cell.x1 = grid_x[i];
      cell.x2 = grid_x[i + 1];
      const double* column = zdata + i * stride;
      const double* next_column = column + stride;
      for (long j = 1; j < points_y; ++j) {
        record.cell = static_cast<uint32_t>((i - 1) * (points_y - 1) + (j - 1));
        cell.y1 = grid_y[j];
        cell.y2 = grid_y[j + 1];
        cell.z[0] = column[j];
        cell.z[1] = next_column[j];
        cell.z[2] = next_column[j + 1];
        cell.z[3] = column[j + 1];
        // Lowest and highest corner; a cell with a masked corner is passed over.
        double lo = kInf, hi = -kInf;
        bool masked = false;
        for (double z : cell.z) {
          if (z < lo) lo = z;
          if (z > hi) hi = z;
          masked = masked || std::isnan(z);
        }
        if (!(lo < hi) || masked) continue;
        if (phase_angle && AcrossPhaseCut(lo, hi)) {
          TraceAcrossPhaseCut(cell, step, passes, epsilon, step_x, step_y, layout, mine, record);
          continue;
        }
        for (int p = 0; p < 2; ++p) {
          const PassIndices& pass = passes[p];
          if (pass.last < pass.first) continue;
          // Indices whose level lies in [lo, hi), widened; clamped in floating point first so that
          // the conversion to an integer is always defined.
          double a = lo / pass.unit, b = hi / pass.unit;
          if (a > b) std::swap(a, b);
          const double low_bound = static_cast<double>(pass.first - kIndexMargin);
          const double high_bound = static_cast<double>(pass.last + kIndexMargin);
          a = a < low_bound ? low_bound : (a > high_bound ? high_bound : a);
          b = b < low_bound ? low_bound : (b > high_bound ? high_bound : b);
          int64_t m = static_cast<int64_t>(a) - kIndexMargin;
          int64_t m_end = static_cast<int64_t>(b) + kIndexMargin;
          if (m < pass.first) m = pass.first;
          if (m_end > pass.last) m_end = pass.last;
          for (; m <= m_end; ++m) {
            const double level = static_cast<double>(m) * pass.unit;
            if (level < lo || level > hi) continue;
            // In steps of ContourStep: m in pass 1 (0, s, 2s ...), -m in pass 2 (-s, -2s ...).
            const auto steps = static_cast<int32_t>(p == 0 ? m : -m);
            TraceLevel(cell, level, steps, epsilon, step_x, step_y, LevelColour(level, layout), mine, record);
          }
        }
      }
      progress_steps.Done();
    }
  });
  for (TracedSegments& run : traced) {
    for (const TracedSegments::Segment& g : run.segments) sink.Contour(g.gx1, g.gy1, g.gx2, g.gy2, g.colour);
    if (pieces != nullptr) pieces->insert(pieces->end(), run.pieces.begin(), run.pieces.end());
    run = TracedSegments{};  // drawn: its memory goes back at once
    progress_steps.DoneMany(columns / static_cast<long long>(traced.size()));
  }
}

}  // namespace qbem
