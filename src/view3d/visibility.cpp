// TestVisibility and ComputeVisibility: is a point of the surface hidden from the viewer?
//
// Line of sight. From the test point (x, y, z), z a height scaled by ScaleHeight, the line of
// sight runs toward the viewer along row 3 of the view matrix:
//
//   P(t) = (x + t ViewM31, y + t ViewM32, z + t ViewM33),   t >= 0.
//
// A crossing is a place where the trace of P in the grid plane meets a sampled column line
// (x = GridX(c)) or row line (y = GridY(r)) strictly inside the grid's extent in the other
// coordinate (OriginY < y < EndY for a column, OriginX < x < EndX for a row). There the surface
// height zs is interpolated linearly along that grid line between the two sampled points around
// the crossing, and the gap d = height of P - zs is positive above the surface, negative below.
// The point's own column and row are met at t = 0 with gap 0.
//
// Stages:
//   column search  over the columns, when |ViewM31| is not below the guard; if it finds two or more
//                  crossings, one at least epsilon below and one at least epsilon above the
//                  surface, the point is hidden and the row search is not made;
//   row search     over the rows, when |ViewM32| is not below the guard, counting on from the
//                  column search;
//   decision       fewer than two crossings: visible; else visible when GapMin > -epsilon or
//                  GapMax < epsilon; else hidden.
// The cell of a crossing is Int(offset / step + kCellRounding), moved back by one at the last
// line so that the upper end of the interpolation stays on the sampled grid.
//
// Shortcuts, each giving exactly the answer of the search over every column and every row:
//   - t >= 0 holds exactly for the columns on one side of x: those with GridX(c) >= x when
//     ViewM31 > 0, those with GridX(c) <= x when ViewM31 < 0 (the sign of a difference of doubles
//     is exact, and dividing by |ViewM31| <= 1 cannot round a non-zero value to zero). The column
//     search starts at the first such column and walks away from x, so t never decreases. Rows
//     likewise with GridY and ViewM32.
//   - Along that walk the crossing's other coordinate moves one way only (rounding is monotone).
//     Once it has left the grid on the side it moves toward, no later line can give a crossing,
//     and the search ends.
//   - Crossings only lower GapMin, raise GapMax and raise the count, so once a search's hidden
//     condition holds it holds at the end of the search: the point is hidden at once.
//   - The answer depends on the gaps only through GapMin <= -epsilon and GapMax >= epsilon. With
//     ViewM33 >= 0 the line of sight never sinks along the walk. Once it stands above the highest
//     sampled height by epsilon and the margins below (the interpolation reaches at most 1e-5 of a
//     cell beyond its two points), this crossing and every later one of the search have a gap
//     above epsilon and above 0: none can make GapMin's test true, this one already makes
//     GapMax's test true, and the later ones would only raise the count. The count matters only
//     together with GapMin's test, which needs another counted crossing below the surface, so
//     the count is 2 whenever it matters. The search ends at that crossing. With ViewM33 <= 0
//     the same holds below the lowest sampled height, with the roles of the two tests swapped.
//   - With epsilon > 0 no crossing makes both tests true, so a point is hidden exactly when some
//     crossing is at least epsilon below the surface and some other at least epsilon above it,
//     in whatever order they come. A block of lines can then be passed over when its crossings
//     can make neither test true that is not true yet. Seen in the tilted height
//     G = h - slope u (u the distance along the line of sight's horizontal direction, slope its
//     rise per unit of u), the line of sight is level at G = z - slope u(point), and a
//     crossing's surface is G interpolated along the grid line between its two points (G is
//     linear in the plane, so tilting and interpolating commute). Bounds of G over the points
//     of a block's lines near the line of sight (TiltedBounds in sightline.h), widened by what
//     the interpolation's reach beyond a cell and the rounding of every term can add, show
//     where no gap can reach -epsilon or +epsilon. The bounds of all the rest of the band can end
//     a search at once; else blocks of 4, 8, 16, ... lines are tried, a larger one after each
//     block passed over and a smaller one after each that may matter, and only blocks of 4 that
//     may matter are walked line by line.
//   - A step that is a power of two divides exactly as a multiplication by its inverse.
// The walk shortcuts need GridX/GridY finite and in order and EndX/EndY not below OriginX/OriginY;
// the height cut and the block bounds also need lines on their steps (as ReadFieldData leaves
// them), finite heights and epsilon >= 0 (> 0 for the bounds). A grid that does not qualify is
// searched whole.
// Every gap, height and cell is computed by the same expressions in the same order as the plain
// search, so the answers agree bit for bit whatever the order in which points are tested.

#include "view3d/visibility.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/parallel_for.h"
#include "view3d/sightline.h"

namespace qbem {

namespace {

// Tolerances of the test, in one place.
//
// Matrix elements of smaller magnitude count as zero and their search is skipped. The degree
// factor leaves residues of about 4.1e-10 (sin 180 degrees) and 2.1e-10 (cos 90 degrees) where a
// view is straight along a grid axis or from the top; 1e-9 lies above them, so those views search
// as if exactly aligned instead of along steps t of the order of 1e9.
constexpr double kAxisGuard = 1e-9;
// Added to offset / step to find the cell of a crossing: 1 for the 1-based cell index plus 1e-5,
// so a crossing that rounding leaves less than 0.00001 of a step short of a sampled line falls
// into the cell that begins at that line rather than the one that ends there.
constexpr double kCellRounding = 1.00001;
// First values of GapMin and GapMax (its negative): beyond any gap on a real surface.
constexpr double kGapStart = 1e9;
// epsilon = (ZMax - ZMin) * HeightFactor / kHeightFraction: one ten-thousandth of the scaled height
// range, so that the gap 0 at the point's own column and row, and the rounding of the
// interpolation, never count as being above or below the surface.
constexpr double kHeightFraction = 10000;
// The height cut (see above) waits until the line of sight stands above the highest sampled height
// by epsilon, plus kCellReach of the height range for the interpolation's reach beyond a cell
// (1e-5 of a step from kCellRounding, 2e-7 for lines up to 1e-7 steps off their place, with room),
// plus kRoundingMargin of the heights' magnitude for the rounding of the interpolation (a few
// units of 1e-16), plus the smallest normal double so that the gap stays above 0 when every
// height is 0.
constexpr double kCellReach = 3e-5;
constexpr double kRoundingMargin = 1e-9;
// Lines searched one by one from the point onward before blocks of cells may be passed over.
constexpr int kPlainLines = 2;

// A line of sight that rises above (sinks below) the whole surface within this many steps of its
// point ends its searches by the height cut within a few lines; blocks are not worth trying there.
constexpr double kShortWalk = 8;
// Bands of the tilted bounds are this many steps (the larger of StepX and StepY) wide. A band's
// blocks hold the points within kBandReach steps of it: a crossing's two points lie at most
// 1 + 1e-5 steps (plus the 1e-7 of a line off its place) from it, and the rounding of v moves a
// point by far less than the rest.
constexpr double kBandWidth = 4;
constexpr double kBandReach = 1.01;
// The bounds need the rounding of v to stay far below a step: coordinates within this many steps.
constexpr double kCoordinateReach = 1e9;
// Grid points per thread when the heights are scanned and the bounds filled.
constexpr double kBoundsPointsPerThread = 2e4;
// Bounds of one cache line (64 bytes of float pairs).
constexpr int kBlocksPerLine = 8;
// How far a sampled line may lie from origin + (k-1) step, in steps, for the cut to apply.
constexpr double kLineOffPlace = 1e-7;

// The nearest float at or above (below) a double: the tilted bounds are kept as floats rounded
// outward, so they stay bounds. Infinities stay; a value beyond the floats becomes the largest.
float FloatAtOrAbove(double v) {
  const float f = static_cast<float>(v);
  // The next float above f: one unit more in magnitude for a positive f, one less for a negative
  // one, the smallest positive for a zero. Chosen without a branch: which way the conversion
  // rounded is a coin toss from point to point.
  const auto bits = std::bit_cast<std::uint32_t>(f);
  const std::uint32_t next = f > 0 ? bits + 1 : f < 0 ? bits - 1 : 1u;
  return f < v ? std::bit_cast<float>(next) : f;
}
float FloatAtOrBelow(double v) {
  return -FloatAtOrAbove(-v);
}

// Int(value) as a cell index, moved to the last cell when it names the last line. For a value in
// [1, points) the conversion truncates, which is Int for a positive value. The two clamps never
// act on a grid whose coordinates follow its step (the value then lies in [1, points]); they keep
// a grid that does not inside its arrays.
int CellIndex(double value, int points) {
  if (!(value >= 1)) return 1;
  if (value >= points) return points - 1;
  return static_cast<int>(value);
}

// The first line index of the walk and its direction: the lines on the viewer's side of `at`
// (lines[1..n] in order, direction > 0: lines >= at upward; else lines <= at downward). `hint`,
// when it is not 0, is the line the walk most likely starts at (a grid point's own line); it is
// taken only when it is that first line exactly. A grid out of order is walked whole.
struct Walk {
  int first, stop, step;
};
Walk WalkFrom(const double* lines, int n, bool in_order, double direction, double at, int hint) {
  if (!in_order) return {1, n + 1, 1};
  if (direction > 0) {
    if (hint >= 1 && hint <= n && lines[hint] >= at && (hint == 1 || lines[hint - 1] < at)) {
      return {hint, n + 1, 1};
    }
    const int first = static_cast<int>(std::lower_bound(lines + 1, lines + n + 1, at) - lines);
    return {first, n + 1, 1};
  }
  if (hint >= 1 && hint <= n && lines[hint] <= at && (hint == n || lines[hint + 1] > at)) {
    return {hint, 0, -1};
  }
  const int last = static_cast<int>(std::upper_bound(lines + 1, lines + n + 1, at) - lines) - 1;
  return {last, 0, -1};
}

}  // namespace

SightlineSearch::SightlineSearch(const SessionSettings& settings, const SampledField& field,
                                 const ViewTransform& view, const SampledGrid& grid, bool scan_heights)
    : z_(field.ZData.data()),
      stride_(field.ZData.stride()),
      view_(view),
      zero_base_(view_.base_z == 0),
      m31_(view_.m31),
      m32_(view_.m32),
      m33_(view_.m33),
      epsilon_((field.ZMax - field.ZMin) * view.height_factor / kHeightFraction) {
  const auto make_axis = [](const double* lines, int points, double origin, double end, double step) {
    Axis a;
    a.lines = lines;
    a.points = points;
    a.origin = origin;
    a.end = end;
    a.step = step;
    int exponent = 0;
    if (std::isfinite(step) && std::frexp(step, &exponent) == 0.5) {
      const double inverse = std::ldexp(1.0, 1 - exponent);
      if (std::isnormal(inverse) && inverse * step == 1) a.inverse = inverse;
    }
    a.in_order = end >= origin;
    a.regular = std::isfinite(origin) && std::isfinite(step) && step > 0 &&
                std::fabs(end - lines[points]) <= kLineOffPlace * step;
    for (int k = 1; k <= points; ++k) {
      if (!std::isfinite(lines[k]) || (k > 1 && lines[k] < lines[k - 1])) a.in_order = false;
      if (!(std::fabs(lines[k] - (origin + (k - 1) * step)) <= kLineOffPlace * step)) a.regular = false;
    }
    a.regular = a.regular && a.in_order;
    return a;
  };
  const bool has_grid = grid.points_x >= 1 && grid.points_y >= 1;
  if (has_grid) {
    x_ = make_axis(field.GridX.data(), grid.points_x, field.OriginX, field.EndX, settings.StepX);
    y_ = make_axis(field.GridY.data(), grid.points_y, field.OriginY, field.EndY, settings.StepY);
  }
  // A search needs two lines across it to interpolate between; with a single row (column) no
  // column (row) crossing lies strictly inside the grid anyway.
  column_search_ = has_grid && !(std::fabs(m31_) < kAxisGuard) && grid.points_y >= 2;
  row_search_ = has_grid && !(std::fabs(m32_) < kAxisGuard) && grid.points_x >= 2;

  if (!scan_heights || !has_grid || !x_.regular || !y_.regular || !std::isfinite(m33_) || !(epsilon_ >= 0) ||
      !std::isfinite(epsilon_)) {
    return;
  }
  // The highest and lowest scaled height, a run of columns per item.
  const int items = static_cast<int>(std::clamp(
      double(grid.points_x) * grid.points_y / kBoundsPointsPerThread, 1.0, double(HardwareThreads())));
  struct Extremes {
    double highest = -std::numeric_limits<double>::infinity(),
           lowest = std::numeric_limits<double>::infinity();
    bool finite = true;
  };
  std::vector<Extremes> parts(static_cast<std::size_t>(items));
  ParallelFor(0, items, items, [&](int item) {
    Extremes& e = parts[std::size_t(item)];
    for (int i = 1 + item * grid.points_x / items; i <= (item + 1) * grid.points_x / items; ++i) {
      for (int j = 1; j <= grid.points_y; ++j) {
        const double h = Height(i, j);
        e.finite = e.finite && std::isfinite(h);
        e.highest = std::max(e.highest, h);
        e.lowest = std::min(e.lowest, h);
      }
    }
  });
  double highest = -std::numeric_limits<double>::infinity();
  double lowest = std::numeric_limits<double>::infinity();
  for (const Extremes& e : parts) {
    if (!e.finite) return;
    highest = std::max(highest, e.highest);
    lowest = std::min(lowest, e.lowest);
  }
  const double range = highest - lowest;
  const double rounding = kRoundingMargin * (std::fabs(highest) + std::fabs(lowest) + range + epsilon_) +
                          std::numeric_limits<double>::min();
  if (m33_ >= 0) {
    const double top = highest + kCellReach * range + epsilon_ + rounding;
    if (std::isfinite(top)) top_ = top;
  }
  if (m33_ <= 0) {
    const double bottom = lowest - kCellReach * range - epsilon_ - rounding;
    if (std::isfinite(bottom)) bottom_ = bottom;
  }
  // The block bounds decide only through GapMin <= -epsilon and GapMax >= epsilon, which with
  // epsilon > 0 no single crossing can both satisfy; with epsilon 0 the count of crossings matters.
  if (epsilon_ > 0 && std::isfinite(range) && (column_search_ || row_search_) &&
      std::max(grid.points_x, grid.points_y) > (1 << (kLowestLevel + 1))) {
    BuildTiltedBounds(grid.points_x, grid.points_y, highest, lowest);
  }
}

void SightlineSearch::BuildTiltedBounds(int points_x, int points_y, double highest, double lowest) {
  auto tilted = std::make_shared<TiltedBounds>();
  TiltedBounds& b = *tilted;
  const double across = std::sqrt(m31_ * m31_ + m32_ * m32_);
  if (!(across > 0) || !std::isfinite(across)) return;
  b.e_x = m31_ / across;
  b.e_y = m32_ / across;
  b.slope = m33_ / across;
  b.center_x = (x_.origin + x_.end) / 2;
  b.center_y = (y_.origin + y_.end) / 2;
  const double step = std::max(x_.step, y_.step);
  b.band_width = kBandWidth * step;
  b.short_walk = kShortWalk * std::min(x_.step, y_.step);
  b.magnitude = 2 * (std::max(std::fabs(x_.origin), std::fabs(x_.end)) +
                     std::max(std::fabs(y_.origin), std::fabs(y_.end)));
  // Coordinates so far from the origin that their rounding reaches a fraction of a step get no bounds.
  if (!std::isfinite(b.slope) || !(b.magnitude < kCoordinateReach * std::min(x_.step, y_.step))) return;
  // Every search ends within a few lines when even the lowest (highest) point's line of sight
  // reaches the height cut soon.
  if (b.slope > 0 ? (top_ - lowest) / b.slope < kShortWalk * std::min(x_.step, y_.step)
                  : b.slope < 0 && (bottom_ - highest) / b.slope < kShortWalk * std::min(x_.step, y_.step)) {
    return;
  }
  const double reach = kBandReach * step;
  const auto v_of = [&b](double x, double y) { return (y - b.center_y) * b.e_x - (x - b.center_x) * b.e_y; };
  const double corners[] = {v_of(x_.origin, y_.origin), v_of(x_.origin, y_.end), v_of(x_.end, y_.origin),
                            v_of(x_.end, y_.end)};
  const double v_low = *std::min_element(std::begin(corners), std::end(corners)) - reach - step;
  const double v_high = *std::max_element(std::begin(corners), std::end(corners)) + reach + step;
  b.v_low = v_low;
  b.bands = static_cast<int>((v_high - v_low) / b.band_width) + 1;
  const double range = highest - lowest;
  b.margin = kCellReach * (range + std::fabs(b.slope) * step) +
             kRoundingMargin * (std::max(std::fabs(highest), std::fabs(lowest)) + range + epsilon_ +
                                std::fabs(b.slope) * b.magnitude) +
             std::numeric_limits<double>::min();
  if (!std::isfinite(b.margin)) return;

  // The lowest level from the grid points: a point belongs to every band within reach of its v.
  constexpr TiltedBounds::Bound kEmpty{-std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::infinity()};
  const auto lowest_level = [&](TiltedBounds::Search& search, int lines) {
    TiltedBounds::Level level;
    level.blocks = ((lines - 1) >> kLowestLevel) + 1;
    level.bounds.assign(std::size_t(b.bands) * level.blocks, kEmpty);
    search.levels.push_back(std::move(level));
  };
  lowest_level(b.columns, points_x);
  lowest_level(b.rows, points_y);
  const double per_band = 1 / b.band_width;
  // One item's bounds per band in doubles, turned into floats once the item's points are in.
  // Neighbouring points mostly fall into the same bands: their run is joined in registers and
  // entered into the bands when the bands change.
  struct Pending {
    std::vector<double> high, low;
    int first = std::numeric_limits<int>::max(), last = -1;  // bands holding points
    int run_first = 0, run_last = -1;                        // bands of the current run
    double run_high = 0, run_low = 0;
  };
  const auto end_run = [](Pending& pending) {
    if (pending.run_last < pending.run_first) return;
    for (int band = pending.run_first; band <= pending.run_last; ++band) {
      pending.high[std::size_t(band)] = std::max(pending.high[std::size_t(band)], pending.run_high);
      pending.low[std::size_t(band)] = std::min(pending.low[std::size_t(band)], pending.run_low);
    }
    pending.first = std::min(pending.first, pending.run_first);
    pending.last = std::max(pending.last, pending.run_last);
    pending.run_last = pending.run_first - 1;
  };
  const auto enter = [&](Pending& pending, int i, int j) {
    const double x = x_.lines[i], y = y_.lines[j];
    const double v = v_of(x, y);
    const double g = Height(i, j) - b.slope * ((x - b.center_x) * b.e_x + (y - b.center_y) * b.e_y);
    const int first = std::max(0, static_cast<int>((v - reach - v_low) * per_band));
    const int last = std::min(b.bands - 1, static_cast<int>((v + reach - v_low) * per_band));
    if (first != pending.run_first || last != pending.run_last) {
      end_run(pending);
      pending.run_first = first;
      pending.run_last = last;
      pending.run_high = g;
      pending.run_low = g;
    }
    pending.run_high = std::max(pending.run_high, g);
    pending.run_low = std::min(pending.run_low, g);
  };
  const auto store = [&](Pending& pending, TiltedBounds::Level& level, int block) {
    end_run(pending);
    for (int band = pending.first; band <= pending.last; ++band) {
      double& high = pending.high[std::size_t(band)];
      double& low = pending.low[std::size_t(band)];
      if (high >= low) {
        level.bounds[std::size_t(band) * level.blocks + block] = {FloatAtOrAbove(high), FloatAtOrBelow(low)};
      }
      high = -std::numeric_limits<double>::infinity();
      low = std::numeric_limits<double>::infinity();
    }
    pending.first = std::numeric_limits<int>::max();
    pending.last = -1;
  };
  // Each item fills a run of blocks of lines in every band, so no two items write the same bound;
  // an item's pending bounds are allocated here, since a body of ParallelFor may not throw.
  const int threads = static_cast<int>(
      std::clamp(double(points_x) * points_y / kBoundsPointsPerThread, 1.0, double(HardwareThreads())));
  const int items = threads == 1 ? 1 : 4 * threads;
  std::vector<Pending> pending(static_cast<std::size_t>(items));
  for (Pending& p : pending) {
    p.high.assign(std::size_t(b.bands), -std::numeric_limits<double>::infinity());
    p.low.assign(std::size_t(b.bands), std::numeric_limits<double>::infinity());
  }
  const auto fill = [&](bool column) {
    TiltedBounds::Level& base = (column ? b.columns : b.rows).levels[0];
    const int lines = column ? points_x : points_y;
    // An item takes runs of a cache line's worth of a band's blocks: items that wrote neighbouring
    // blocks of a band from different threads would pass the line to and fro on every store. The
    // bands' rows are not aligned to lines, so two items may still share the one line where their
    // runs meet in a band, but no more.
    const int used = std::clamp(base.blocks / kBlocksPerLine, 1, items);
    const auto start = [&](int item) {
      return item == used ? base.blocks : item * base.blocks / used / kBlocksPerLine * kBlocksPerLine;
    };
    ParallelFor(0, used, threads, [&](int item) {
      Pending& own = pending[std::size_t(item)];
      for (int block = start(item); block < start(item + 1); ++block) {
        const int first = (block << kLowestLevel) + 1,
                  last = std::min(first + (1 << kLowestLevel) - 1, lines);
        if (column) {
          for (int i = first; i <= last; ++i) {
            for (int j = 1; j <= points_y; ++j) enter(own, i, j);
          }
        } else {
          for (int i = 1; i <= points_x; ++i) {
            for (int j = first; j <= last; ++j) enter(own, i, j);
          }
        }
        store(own, base, block);
      }
    });
  };
  fill(true);
  fill(false);
  // Each higher level joins two blocks of the one below, until one block spans the lines; then the
  // rest of each band from each block on, in the direction of the walk. Band by band on the threads.
  for (TiltedBounds::Search* search : {&b.columns, &b.rows}) {
    while (search->levels.back().blocks > 1) {
      TiltedBounds::Level up;
      up.blocks = (search->levels.back().blocks + 1) / 2;
      up.bounds.resize(std::size_t(b.bands) * up.blocks);
      search->levels.push_back(std::move(up));
    }
    search->rest = search->levels[0];
  }
  const auto join_band = [&](TiltedBounds::Search& search, double toward, int band) {
    for (std::size_t level = 1; level < search.levels.size(); ++level) {
      const TiltedBounds::Level& below = search.levels[level - 1];
      TiltedBounds::Level& up = search.levels[level];
      const TiltedBounds::Bound* from = &below.bounds[std::size_t(band) * below.blocks];
      TiltedBounds::Bound* to = &up.bounds[std::size_t(band) * up.blocks];
      for (int q = 0; q < up.blocks; ++q) {
        const TiltedBounds::Bound& l = from[2 * q];
        const TiltedBounds::Bound& r = 2 * q + 1 < below.blocks ? from[2 * q + 1] : kEmpty;
        to[q] = {std::max(l.high, r.high), std::min(l.low, r.low)};
      }
    }
    const int blocks = search.rest.blocks;
    TiltedBounds::Bound* row = &search.rest.bounds[std::size_t(band) * blocks];
    const auto join = [&](int q, int from) {
      row[q] = {std::max(row[q].high, row[from].high), std::min(row[q].low, row[from].low)};
    };
    if (toward > 0) {
      for (int q = blocks - 2; q >= 0; --q) join(q, q + 1);
    } else {
      for (int q = 1; q < blocks; ++q) join(q, q - 1);
    }
  };
  ParallelFor(0, items, threads, [&](int item) {
    for (int band = item * b.bands / items; band < (item + 1) * b.bands / items; ++band) {
      join_band(b.columns, m31_, band);
      join_band(b.rows, m32_, band);
    }
  });
  tilted_ = std::move(tilted);
}

// The band of the line of sight from (x, y, z) and its levels in G, with the margin for this
// point's own coordinates; false when the point lies outside every band.
bool SightlineSearch::TiltFor(double x, double y, double z, Tilt& tilt) const {
  const TiltedBounds& b = *tilted_;
  // A search the height cut ends within a few lines anyway.
  if (b.slope > 0 ? (top_ - z) / b.slope < b.short_walk
                  : b.slope < 0 && (bottom_ - z) / b.slope < b.short_walk) {
    return false;
  }
  const double dx = x - b.center_x, dy = y - b.center_y;
  const double v = dy * b.e_x - dx * b.e_y;
  const double band = std::floor((v - b.v_low) * (1 / b.band_width));
  if (!(band >= 0 && band < b.bands)) return false;
  const double level = z - b.slope * (dx * b.e_x + dy * b.e_y);
  const double margin =
      b.margin + kRoundingMargin * (std::fabs(z) + std::fabs(b.slope) * (std::fabs(x) + std::fabs(y)));
  tilt.band = static_cast<int>(band);
  tilt.hide_level = level + epsilon_ - margin;
  tilt.show_level = level - epsilon_ + margin;
  return std::isfinite(tilt.hide_level) && std::isfinite(tilt.show_level);
}

template <bool kColumns>
bool SightlineSearch::SearchHides(double along, double across_start, double z, int hint, const Tilt* tilt,
                                  Gaps& gaps) const {
  const Axis& walked = kColumns ? x_ : y_;  // the lines the search walks over
  const Axis& across = kColumns ? y_ : x_;  // the coordinate of the crossings along those lines
  const double toward = kColumns ? m31_ : m32_;
  const double drift = kColumns ? m32_ : m31_;
  const bool may_leave = walked.in_order && across.in_order;
  const double top = may_leave ? top_ : std::numeric_limits<double>::infinity();
  const double bottom = may_leave ? bottom_ : -std::numeric_limits<double>::infinity();

  const Walk walk = WalkFrom(walked.lines, walked.points, walked.in_order, toward, along, hint);
  const TiltedBounds::Search* blocks = tilt ? (kColumns ? &tilted_->columns : &tilted_->rows) : nullptr;
  const int top_level = blocks ? int(blocks->levels.size()) - 1 : 0;
  const int n = walked.points;
  int level = 0;  // of blocks->levels
  // Next to the point the line of sight runs close to the surface, where no block can be passed
  // over; and a steep view ends the search within a line or two. Those lines are searched first.
  int plain_lines = kPlainLines;
  for (int k = walk.first; walk.step > 0 ? k <= n : k >= 1;) {
    // The last line of the run of lines searched one by one before the next attempt to skip.
    int run_end;
    if (!blocks) {
      run_end = walk.step > 0 ? n : 1;
    } else if (plain_lines > 0) {
      run_end = walk.step > 0 ? std::min(k + plain_lines - 1, n) : std::max(k - plain_lines + 1, 1);
      plain_lines = 0;
    } else {
      // Pass over the largest block from k on whose crossings can change neither test of the
      // decision that is still false.
      const bool need_below = !(gaps.min <= -epsilon_), need_above = !(gaps.max >= epsilon_);
      const auto passes = [&](const TiltedBounds::Bound& bound) {
        return (!need_below || bound.high < tilt->hide_level) &&
               (!need_above || bound.low > tilt->show_level);
      };
      // Nothing the line of sight meets from here on can change the decision: the search ends.
      if (level == 0 &&
          passes(blocks->rest
                     .bounds[std::size_t(tilt->band) * blocks->rest.blocks + ((k - 1) >> kLowestLevel)])) {
        return false;
      }
      bool skipped = false;
      for (;;) {
        const int shift = kLowestLevel + level;
        const TiltedBounds::Level& at = blocks->levels[std::size_t(level)];
        const int q = (k - 1) >> shift;
        const TiltedBounds::Bound& bound = at.bounds[std::size_t(tilt->band) * at.blocks + q];
        if (passes(bound)) {
          k = walk.step > 0 ? ((q + 1) << shift) + 1 : q << shift;
          level = std::min(level + 1, top_level);
          skipped = true;
          break;
        }
        if (level == 0) {
          run_end = walk.step > 0 ? std::min((q + 1) << shift, n) : (q << shift) + 1;
          break;
        }
        --level;
      }
      if (skipped) continue;
    }
    double gap_min = gaps.min, gap_max = gaps.max;
    int crossings = gaps.crossings;
    for (;; k += walk.step) {
      const double t = (walked.lines[k] - along) / toward;
      if (t >= 0) {
        const double cross = across_start + t * drift;
        if ((cross - across.end) * (cross - across.origin) < 0) {
          ++crossings;
          const int cell = CellIndex(across.PerStep(cross - across.origin) + kCellRounding, across.points);
          const double z1 = kColumns ? Height(k, cell) : Height(cell, k);
          const double z2 = kColumns ? Height(k, cell + 1) : Height(cell + 1, k);
          const double zs = z1 + across.PerStep((z2 - z1) * (cross - across.lines[cell]));
          const double line = z + t * m33_;
          const double d = line - zs;
          if (d < gap_min) gap_min = d;
          if (d > gap_max) gap_max = d;
          // The column search's test after its last crossing; the row search's is the decision.
          const bool hidden = kColumns ? gap_min <= -epsilon_ && gap_max >= epsilon_
                                       : !(gap_min > -epsilon_) && !(gap_max < epsilon_);
          if (crossings >= 2 && hidden) return true;
          // Above (below) the whole surface from here on.
          if (line >= top || line <= bottom) {
            gaps = {gap_min, gap_max, crossings};
            return false;
          }
        } else if (may_leave && (drift >= 0 ? cross >= across.end : cross <= across.origin)) {
          gaps = {gap_min, gap_max, crossings};
          return false;
        }
      }
      if (k == run_end) break;
    }
    gaps = {gap_min, gap_max, crossings};
    k = run_end + walk.step;
  }
  return false;
}

bool SightlineSearch::Visible(double x, double y, double z, int own_i, int own_j) const {
  Gaps gaps{kGapStart, -kGapStart, 0};
  Tilt tilt;
  const Tilt* bounds = tilted_ && TiltFor(x, y, z, tilt) ? &tilt : nullptr;
  // Column search: columns c with t = (GridX(c) - x) / ViewM31 >= 0, crossing at y + t ViewM32.
  if (column_search_ && SearchHides<true>(x, y, z, own_i, bounds, gaps)) return false;
  // Row search: rows r with t = (GridY(r) - y) / ViewM32 >= 0, crossing at x + t ViewM31.
  if (row_search_ && SearchHides<false>(y, x, z, own_j, bounds, gaps)) return false;
  // Decision.
  if (gaps.crossings < 2) return true;
  return gaps.min > -epsilon_ || gaps.max < epsilon_;
}

bool TestVisibility(const Session& session, double x, double y, double z) {
  const SampledGrid grid = CheckSampledGrid(session, "TestVisibility");
  return SightlineSearch(session, session, ViewTransform(session, session.HeightFactor), grid, false)
      .Visible(x, y, z);
}

void ComputeVisibility(Session& session, int thread_count) {
  std::shared_ptr<const SightlineSearch> search;
  ComputeVisibility(session, thread_count, search);
}

void ComputeVisibility(Session& session, int thread_count, std::shared_ptr<const SightlineSearch>& search,
                       StageProgress* progress) {
  ComputeVisibility(session, session, ViewTransform(session, session.HeightFactor), session.VisibilityTable,
                    thread_count, search, progress);
}

void ComputeVisibility(const SessionSettings& settings, const SampledField& field, const ViewTransform& view,
                       Grid2D<std::int8_t>& table, int thread_count,
                       std::shared_ptr<const SightlineSearch>& kept, StageProgress* progress) {
  kept.reset();
  const SampledGrid grid = CheckSampledGrid(settings, field, "ComputeVisibility");
  table.Allocate(grid.data_x, grid.data_y);
  if (grid.points_x == 0 || grid.points_y == 0) return;

  kept = std::make_shared<const SightlineSearch>(settings, field, view, grid, true);
  const SightlineSearch& search = *kept;
  const double* grid_x = field.GridX.data();
  const double* grid_y = field.GridY.data();
  const Grid2D<double>& z_data = field.ZData;
  const int points_y = grid.points_y;
  ProgressSteps steps(progress, grid.points_x);
  const auto test_column = [&](int i) {
    const SightlineSearch local = search;  // a copy per column: no cache line shared between threads
    const double* z_column = &z_data(i, 0);
    std::int8_t* out = &table(i, 0);
    for (int j = 1; j <= points_y; ++j) {
      // A masked point (not a number) is no part of the surface: never shown, and no line of sight
      // meets it, since every gap interpolated from it is not a number and counts as no crossing.
      if (std::isnan(z_column[j])) {
        out[j] = -1;
        continue;
      }
      const double z = view.ScaleHeight(z_column[j]);
      out[j] = static_cast<std::int8_t>(local.Visible(grid_x[i], grid_y[j], z, i, j) ? 1 : -1);
    }
    steps.Done();
  };

  // A point costs a few hundred nanoseconds, and waking a kept helper thread (core/parallel_for.h)
  // and waiting for it some microseconds: each thread gets at least 2048 points (most of a
  // millisecond of work), so a frame of a turned 201 x 201 view spreads over the cores.
  constexpr double kPointsPerThread = 2048;
  int threads = thread_count;
  if (threads <= 0) {
    const double points = double(grid.points_x) * grid.points_y;
    threads = static_cast<int>(std::clamp(points / kPointsPerThread, 1.0, double(HardwareThreads())));
  }
  ParallelFor(1, grid.points_x + 1, threads, test_column);
}

}  // namespace qbem
