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
//     the count is 2 whenever it matters. The search ends at that crossing.
//   - A step that is a power of two divides exactly as a multiplication by its inverse.
// The walk shortcuts need GridX/GridY finite and in order and EndX/EndY not below OriginX/OriginY;
// the height cut also needs lines on their steps (as ReadFieldData leaves them), finite heights
// and epsilon >= 0. A grid that does not qualify is searched whole.
// Every gap, height and cell is computed by the same expressions in the same order as the plain
// search, so the answers agree bit for bit whatever the order in which points are tested.

#include "view3d/visibility.h"

#include <algorithm>
#include <cmath>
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
constexpr int kPlainLines = 3;
// A search that the height cut ends within this many lines walks them one by one.
constexpr double kShortWalk = 24;
// Lines searched one by one after an attempt to skip has failed at the smallest blocks, doubled
// (up to eight times) while attempts keep failing.
constexpr int kRunLines = 4;
// How far a sampled line may lie from origin + (k-1) step, in steps, for the cut to apply.
constexpr double kLineOffPlace = 1e-7;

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

SightlineSearch::SightlineSearch(const Session& session, const SampledGrid& grid, bool scan_heights)
    : z_(session.ZData.data()),
      stride_(session.ZData.stride()),
      view_(session, session.HeightFactor),
      m31_(view_.m31),
      m32_(view_.m32),
      m33_(view_.m33),
      epsilon_((session.ZMax - session.ZMin) * session.HeightFactor / kHeightFraction) {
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
    x_ = make_axis(session.GridX.data(), grid.points_x, session.OriginX, session.EndX, session.StepX);
    y_ = make_axis(session.GridY.data(), grid.points_y, session.OriginY, session.EndY, session.StepY);
  }
  // A search needs two lines across it to interpolate between; with a single row (column) no
  // column (row) crossing lies strictly inside the grid anyway.
  column_search_ = has_grid && !(std::fabs(m31_) < kAxisGuard) && grid.points_y >= 2;
  row_search_ = has_grid && !(std::fabs(m32_) < kAxisGuard) && grid.points_x >= 2;

  if (!scan_heights || !has_grid || !x_.regular || !y_.regular || !std::isfinite(m33_) ||
      !(epsilon_ >= 0) || !std::isfinite(epsilon_)) {
    return;
  }
  double highest = -std::numeric_limits<double>::infinity();
  double lowest = std::numeric_limits<double>::infinity();
  for (int i = 1; i <= grid.points_x; ++i) {
    for (int j = 1; j <= grid.points_y; ++j) {
      const double h = Height(i, j);
      if (!std::isfinite(h)) return;
      highest = std::max(highest, h);
      lowest = std::min(lowest, h);
    }
  }
  const double range = highest - lowest;
  if (m33_ >= 0) {
    const double top = highest + kCellReach * range + epsilon_ +
                       kRoundingMargin * (std::fabs(highest) + std::fabs(lowest) + range + epsilon_) +
                       std::numeric_limits<double>::min();
    if (std::isfinite(top)) top_ = top;
  }
  // The block bounds decide only through GapMin <= -epsilon and GapMax >= epsilon, which with
  // epsilon > 0 no single crossing can both satisfy; with epsilon 0 the count of crossings matters.
  if (epsilon_ > 0 && std::isfinite(range) && std::max(grid.points_x, grid.points_y) > (1 << (kLowestLevel + 1))) {
    BuildPyramid(grid.points_x, grid.points_y);
  }
}

void SightlineSearch::BuildPyramid(int points_x, int points_y) {
  auto pyramid = std::make_shared<HeightPyramid>();
  const auto blocks = [](int points, int level) {
    return std::max(1, (points - 2 + (1 << level)) >> level);  // ceil((points - 1) / 2^level)
  };
  // The lowest level from the heights, one block column per item.
  {
    HeightPyramid::Level base;
    base.blocks_x = blocks(points_x, kLowestLevel);
    base.blocks_y = blocks(points_y, kLowestLevel);
    base.bounds.resize(2 * std::size_t(base.blocks_x) * base.blocks_y);
    constexpr int kSide = 1 << kLowestLevel;
    const auto fill = [&](int p) {
      const int i0 = p * kSide + 1, i1 = std::min(i0 + kSide, points_x);
      for (int q = 0; q < base.blocks_y; ++q) {
        const int j0 = q * kSide + 1, j1 = std::min(j0 + kSide, points_y);
        double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity();
        for (int i = i0; i <= i1; ++i) {
          for (int j = j0; j <= j1; ++j) {
            const double h = Height(i, j);
            hi = std::max(hi, h);
            lo = std::min(lo, h);
          }
        }
        double* b = &base.bounds[2 * (std::size_t(p) * base.blocks_y + q)];
        b[0] = hi;
        b[1] = lo;
      }
    };
    const double points = double(points_x) * points_y;
    ParallelFor(0, base.blocks_x, static_cast<int>(std::clamp(points / 1e6, 1.0, double(HardwareThreads()))),
                fill);
    pyramid->levels.push_back(std::move(base));
  }
  // Each higher level joins four blocks of the one below, until one block spans a side.
  for (int level = kLowestLevel + 1; (1 << (level - 1)) < std::max(points_x, points_y) - 1; ++level) {
    const HeightPyramid::Level& below = pyramid->levels.back();
    HeightPyramid::Level up;
    up.blocks_x = blocks(points_x, level);
    up.blocks_y = blocks(points_y, level);
    up.bounds.resize(2 * std::size_t(up.blocks_x) * up.blocks_y);
    for (int p = 0; p < up.blocks_x; ++p) {
      for (int q = 0; q < up.blocks_y; ++q) {
        double hi = -std::numeric_limits<double>::infinity(), lo = std::numeric_limits<double>::infinity();
        for (int cp = 2 * p; cp <= std::min(2 * p + 1, below.blocks_x - 1); ++cp) {
          for (int cq = 2 * q; cq <= std::min(2 * q + 1, below.blocks_y - 1); ++cq) {
            const double* b = &below.bounds[2 * (std::size_t(cp) * below.blocks_y + cq)];
            hi = std::max(hi, b[0]);
            lo = std::min(lo, b[1]);
          }
        }
        double* b = &up.bounds[2 * (std::size_t(p) * up.blocks_y + q)];
        b[0] = hi;
        b[1] = lo;
      }
    }
    pyramid->levels.push_back(std::move(up));
  }
  pyramid_ = std::move(pyramid);
}

// Whether the lines from k onward of a search can be passed over, as far as their crossings stay
// in one block of `level`: the block of k's line along the walk and of k's crossing across. The
// block's bounds must show that none of these crossings can make a test of the decision true
// that is not true yet. Sets `end` to the last line of the stretch judged.
template <bool kColumns>
SightlineSearch::Stretch SightlineSearch::Judge(int level, int k, int step, double ta, int cell_a, double along,
                                                double across_start, double z, const Gaps& gaps, int& end) const {
  const Axis& walked = kColumns ? x_ : y_;
  const Axis& across = kColumns ? y_ : x_;
  const double toward = kColumns ? m31_ : m32_;
  const double drift = kColumns ? m32_ : m31_;
  const HeightPyramid::Level& bounds = pyramid_->levels[level - kLowestLevel];
  const int walked_blocks = kColumns ? bounds.blocks_x : bounds.blocks_y;
  // The block along the walk: its last line in the direction of the walk.
  int block_walked;
  if (step > 0) {
    block_walked = std::min((k - 1) >> level, walked_blocks - 1);
    end = std::min(((block_walked + 1) << level) + 1, walked.points);
  } else {
    block_walked = std::max(k - 2, 0) >> level;
    end = (block_walked << level) + 1;
  }
  const auto cell_at = [&](double t) {
    return CellIndex(across.PerStep(across_start + t * drift - across.origin) + kCellRounding, across.points);
  };
  const int block_across = (cell_a - 1) >> level;
  const int first_cell = (block_across << level) + 1, last_cell = (block_across + 1) << level;
  double tb = (walked.lines[end] - along) / toward;
  int cb = cell_at(tb);
  if (cb < first_cell || cb > last_cell) {
    // The crossings leave the block across first: end the stretch about where they reach its
    // border, then step back until the last crossing is inside (the cells of a walk are monotone).
    const double border = drift > 0 ? across.lines[std::min(last_cell + 1, across.points)] : across.lines[first_cell];
    const double at = along + (border - across_start) / drift * toward;
    double lines_in = std::floor(std::fabs(at - walked.lines[k]) / walked.step);
    if (!(lines_in <= std::abs(end - k))) lines_in = std::abs(end - k);
    end = k + step * static_cast<int>(lines_in);
    for (;;) {
      tb = (walked.lines[end] - along) / toward;
      cb = cell_at(tb);
      if (cb >= first_cell && cb <= last_cell) break;
      if (end == k) return Stretch::kTooWide;
      end -= step;
    }
  }
  if (!(tb >= 0)) return Stretch::kTooWide;
  const int bi = kColumns ? block_walked : block_across;
  const int bj = kColumns ? block_across : block_walked;
  const double* b = &bounds.bounds[2 * (std::size_t(bi) * bounds.blocks_y + bj)];
  const double highest = b[0], lowest = b[1];
  // The line of sight rises or sinks monotonically along the walk, so its heights at these lines
  // lie between those at the ends of the stretch (rounding is monotone too).
  const double la = z + ta * m33_, lb = z + tb * m33_;
  const double line_low = std::min(la, lb), line_high = std::max(la, lb);
  const double margin = kCellReach * (highest - lowest) +
                        kRoundingMargin * (std::fabs(highest) + std::fabs(lowest) + std::fabs(la) + std::fabs(lb) + epsilon_) +
                        std::numeric_limits<double>::min();
  // No crossing at least epsilon below the surface: every gap above -epsilon.
  if (!(gaps.min <= -epsilon_) && !(line_low + epsilon_ > highest + margin)) return Stretch::kKeep;
  // No crossing at least epsilon above it: every gap below epsilon.
  if (!(gaps.max >= epsilon_) && !(line_high - epsilon_ < lowest - margin)) return Stretch::kKeep;
  return Stretch::kSkip;
}

template <bool kColumns>
bool SightlineSearch::SearchHides(double along, double across_start, double z, int hint,
                                  Gaps& gaps) const {
  const Axis& walked = kColumns ? x_ : y_;  // the lines the search walks over
  const Axis& across = kColumns ? y_ : x_;  // the coordinate of the crossings along those lines
  const double toward = kColumns ? m31_ : m32_;
  const double drift = kColumns ? m32_ : m31_;
  const bool may_leave = walked.in_order && across.in_order;
  const double top = may_leave ? top_ : std::numeric_limits<double>::infinity();

  const Walk walk = WalkFrom(walked.lines, walked.points, walked.in_order, toward, along, hint);
  // A search that the height cut ends within a few lines anyway is not worth an attempt to skip.
  const bool short_walk = m33_ > 0 && (top - z) / m33_ * std::fabs(toward) < kShortWalk * walked.step;
  const HeightPyramid* pyramid = short_walk ? nullptr : pyramid_.get();
  const int top_level = pyramid ? kLowestLevel + int(pyramid->levels.size()) - 1 : 0;
  int level = kLowestLevel;
  // Next to the point the line of sight runs close to the surface, where no block can be passed
  // over; and a steep view ends the search within a line or two. Those lines are searched first.
  int plain_lines = kPlainLines;
  int misses = 0;  // attempts failed in a row at the lowest level
  for (int k = walk.first; k != walk.stop;) {
    // The last line of the run of lines searched one by one before the next attempt to skip.
    int run_end = k;
    if (plain_lines > 0) {
      --plain_lines;
    } else if (pyramid) {
      const double ta = (walked.lines[k] - along) / toward;
      const int cell_a = CellIndex(across.PerStep(across_start + ta * drift - across.origin) + kCellRounding, across.points);
      bool skipped = false;
      for (;;) {
        int end = k;
        const Stretch verdict = ta >= 0 ? Judge<kColumns>(level, k, walk.step, ta, cell_a, along, across_start, z, gaps, end)
                                        : Stretch::kTooWide;
        if (verdict == Stretch::kSkip) {
          k = end + walk.step;
          level = std::min(level + 1, top_level);
          misses = 0;
          skipped = true;
          break;
        }
        if (level == kLowestLevel) {
          // Where blocks keep failing, search longer runs between attempts.
          const int run = kRunLines << std::min(misses++, 3);
          const int last = walk.step > 0 ? walked.points : 1;
          run_end = walk.step > 0 ? std::min(k + run - 1, last) : std::max(k - run + 1, last);
          break;
        }
        --level;
      }
      if (skipped) continue;
    }
    for (;; k += walk.step) {
      const bool last = k == run_end;
      const double t = (walked.lines[k] - along) / toward;
      if (t >= 0) {
        const double cross = across_start + t * drift;
        if ((cross - across.end) * (cross - across.origin) < 0) {
          ++gaps.crossings;
          const int cell = CellIndex(across.PerStep(cross - across.origin) + kCellRounding, across.points);
          const double z1 = kColumns ? Height(k, cell) : Height(cell, k);
          const double z2 = kColumns ? Height(k, cell + 1) : Height(cell + 1, k);
          const double zs = z1 + across.PerStep((z2 - z1) * (cross - across.lines[cell]));
          const double line = z + t * m33_;
          const double d = line - zs;
          if (d < gaps.min) gaps.min = d;
          if (d > gaps.max) gaps.max = d;
          // The column search's test after its last crossing; the row search's is the decision.
          const bool hidden = kColumns ? gaps.min <= -epsilon_ && gaps.max >= epsilon_
                                       : !(gaps.min > -epsilon_) && !(gaps.max < epsilon_);
          if (gaps.crossings >= 2 && hidden) return true;
          if (line >= top) return false;  // above the whole surface from here on
        } else if (may_leave && (drift >= 0 ? cross >= across.end : cross <= across.origin)) {
          return false;
        }
      }
      if (last) break;
    }
    k += walk.step;
  }
  return false;
}

bool SightlineSearch::Visible(double x, double y, double z, int own_i, int own_j) const {
  Gaps gaps{kGapStart, -kGapStart, 0};
  // Column search: columns c with t = (GridX(c) - x) / ViewM31 >= 0, crossing at y + t ViewM32.
  if (column_search_ && SearchHides<true>(x, y, z, own_i, gaps)) return false;
  // Row search: rows r with t = (GridY(r) - y) / ViewM32 >= 0, crossing at x + t ViewM31.
  if (row_search_ && SearchHides<false>(y, x, z, own_j, gaps)) return false;
  // Decision.
  if (gaps.crossings < 2) return true;
  return gaps.min > -epsilon_ || gaps.max < epsilon_;
}

bool TestVisibility(const Session& session, double x, double y, double z) {
  const SampledGrid grid = CheckSampledGrid(session, "TestVisibility");
  return SightlineSearch(session, grid, false).Visible(x, y, z);
}

void ComputeVisibility(Session& session, int thread_count) {
  const SampledGrid grid = CheckSampledGrid(session, "ComputeVisibility");
  session.VisibilityTable.Allocate(grid.data_x, grid.data_y);
  if (grid.points_x == 0 || grid.points_y == 0) return;

  const SightlineSearch search(session, grid, true);
  const double* grid_x = session.GridX.data();
  const double* grid_y = session.GridY.data();
  const ViewTransform view(session, session.HeightFactor);
  const Grid2D<double>& z_data = session.ZData;
  Grid2D<double>& table = session.VisibilityTable;
  const int points_y = grid.points_y;
  const auto test_column = [&](int i) {
    const SightlineSearch local = search;  // a copy per column: no cache line shared between threads
    const double* z_column = &z_data(i, 0);
    double* out = &table(i, 0);
    for (int j = 1; j <= points_y; ++j) {
      const double z = view.ScaleHeight(z_column[j]);
      out[j] = local.Visible(grid_x[i], grid_y[j], z, i, j) ? 1 : -1;
    }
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
