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
// The shortcuts need GridX/GridY finite and in order and EndX/EndY not below OriginX/OriginY,
// as ReadFieldData leaves them; a grid that is not is searched whole.
// Every gap, height and cell is computed by the same expressions in the same order as the plain
// search, so the answers agree bit for bit whatever the order in which points are tested.

#include "view3d/visibility.h"

#include <algorithm>
#include <cmath>

#include "view3d/parallel_for.h"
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

// Int(value) as a cell index, moved to the last cell when it names the last line. The two clamps
// never act on a grid whose coordinates follow its step (the value then lies in [1, points]);
// they keep a grid that does not inside its arrays.
int CellIndex(double value, int points) {
  double cell = std::floor(value);
  if (cell >= points) cell = points - 1;
  if (!(cell >= 1)) cell = 1;
  return static_cast<int>(cell);
}

// True when v[1..n] are finite and non-decreasing.
bool InOrder(const double* v, int n) {
  for (int k = 1; k <= n; ++k) {
    if (!std::isfinite(v[k]) || (k > 1 && v[k] < v[k - 1])) return false;
  }
  return true;
}

// The first line index of the walk and its direction: the lines on the viewer's side of `at`
// (lines[1..n] in order, direction > 0: lines >= at upward; else lines <= at downward). A grid
// out of order is walked whole.
struct Walk {
  int first, stop, step;
};
Walk WalkFrom(const double* lines, int n, bool in_order, double direction, double at) {
  if (!in_order) return {1, n + 1, 1};
  if (direction > 0) {
    const int first = static_cast<int>(std::lower_bound(lines + 1, lines + n + 1, at) - lines);
    return {first, n + 1, 1};
  }
  const int last = static_cast<int>(std::upper_bound(lines + 1, lines + n + 1, at) - lines) - 1;
  return {last, 0, -1};
}

}  // namespace

SightlineSearch::SightlineSearch(const Session& session, const SampledGrid& grid)
    : grid_x_(session.GridX.data()),
      grid_y_(session.GridY.data()),
      z_(session.ZData.data()),
      stride_(session.ZData.stride()),
      points_x_(grid.points_x),
      points_y_(grid.points_y),
      origin_x_(session.OriginX),
      origin_y_(session.OriginY),
      end_x_(session.EndX),
      end_y_(session.EndY),
      step_x_(session.StepX),
      step_y_(session.StepY),
      m31_(session.ViewM31),
      m32_(session.ViewM32),
      m33_(session.ViewM33),
      base_z_(session.BaseZ),
      height_factor_(session.HeightFactor),
      epsilon_((session.ZMax - session.ZMin) * session.HeightFactor / kHeightFraction) {
  const bool has_grid = points_x_ >= 1 && points_y_ >= 1;
  // A search needs two lines across it to interpolate between; with a single row (column) no
  // column (row) crossing lies strictly inside the grid anyway.
  column_search_ = has_grid && !(std::fabs(m31_) < kAxisGuard) && points_y_ >= 2;
  row_search_ = has_grid && !(std::fabs(m32_) < kAxisGuard) && points_x_ >= 2;
  columns_in_order_ = has_grid && InOrder(grid_x_, points_x_);
  rows_in_order_ = has_grid && InOrder(grid_y_, points_y_);
}

bool SightlineSearch::Visible(double x, double y, double z) const {
  double gap_min = kGapStart;
  double gap_max = -kGapStart;
  int crossings = 0;

  // Column search: columns c with t = (GridX(c) - x) / ViewM31 >= 0, crossing at y + t ViewM32.
  if (column_search_) {
    const bool may_leave = columns_in_order_ && end_y_ >= origin_y_;
    const Walk walk = WalkFrom(grid_x_, points_x_, columns_in_order_, m31_, x);
    for (int c = walk.first; c != walk.stop; c += walk.step) {
      const double t = (grid_x_[c] - x) / m31_;
      if (t < 0) continue;
      const double cross_y = y + t * m32_;
      if (!((cross_y - end_y_) * (cross_y - origin_y_) < 0)) {
        if (may_leave && (m32_ >= 0 ? cross_y >= end_y_ : cross_y <= origin_y_)) break;
        continue;
      }
      ++crossings;
      const int cell_j = CellIndex((cross_y - origin_y_) / step_y_ + kCellRounding, points_y_);
      const double z1 = Height(c, cell_j);
      const double z2 = Height(c, cell_j + 1);
      const double zs = z1 + (z2 - z1) * (cross_y - grid_y_[cell_j]) / step_y_;
      const double d = (z + t * m33_) - zs;
      if (d < gap_min) gap_min = d;
      if (d > gap_max) gap_max = d;
      if (crossings >= 2 && gap_min <= -epsilon_ && gap_max >= epsilon_) return false;
    }
  }

  // Row search: rows r with t = (GridY(r) - y) / ViewM32 >= 0, crossing at x + t ViewM31.
  if (row_search_) {
    const bool may_leave = rows_in_order_ && end_x_ >= origin_x_;
    const Walk walk = WalkFrom(grid_y_, points_y_, rows_in_order_, m32_, y);
    for (int r = walk.first; r != walk.stop; r += walk.step) {
      const double t = (grid_y_[r] - y) / m32_;
      if (t < 0) continue;
      const double cross_x = x + t * m31_;
      if (!((cross_x - end_x_) * (cross_x - origin_x_) < 0)) {
        if (may_leave && (m31_ >= 0 ? cross_x >= end_x_ : cross_x <= origin_x_)) break;
        continue;
      }
      ++crossings;
      const int cell_i = CellIndex((cross_x - origin_x_) / step_x_ + kCellRounding, points_x_);
      const double z1 = Height(cell_i, r);
      const double z2 = Height(cell_i + 1, r);
      const double zs = z1 + (z2 - z1) * (cross_x - grid_x_[cell_i]) / step_x_;
      const double d = (z + t * m33_) - zs;
      if (d < gap_min) gap_min = d;
      if (d > gap_max) gap_max = d;
      if (crossings >= 2 && !(gap_min > -epsilon_) && !(gap_max < epsilon_)) return false;
    }
  }

  // Decision.
  if (crossings < 2) return true;
  return gap_min > -epsilon_ || gap_max < epsilon_;
}

bool TestVisibility(const Session& session, double x, double y, double z) {
  const SampledGrid grid = CheckSampledGrid(session, "TestVisibility");
  return SightlineSearch(session, grid).Visible(x, y, z);
}

void ComputeVisibility(Session& session, int thread_count) {
  const SampledGrid grid = CheckSampledGrid(session, "ComputeVisibility");
  session.VisibilityTable.Allocate(grid.data_x, grid.data_y);
  if (grid.points_x == 0 || grid.points_y == 0) return;

  const SightlineSearch search(session, grid);
  const double* grid_x = session.GridX.data();
  const double* grid_y = session.GridY.data();
  const double base_z = session.BaseZ, height_factor = session.HeightFactor;
  const Grid2D<double>& z_data = session.ZData;
  Grid2D<double>& table = session.VisibilityTable;
  const int points_y = grid.points_y;
  const auto test_column = [&](int i) {
    const double* z_column = &z_data(i, 0);
    double* out = &table(i, 0);
    for (int j = 1; j <= points_y; ++j) {
      const double z = base_z + (z_column[j] - base_z) * height_factor;
      out[j] = search.Visible(grid_x[i], grid_y[j], z) ? 1 : -1;
    }
  };

  // Each point costs up to PointsX + PointsY steps; below about 64k steps in all, starting
  // threads costs more than it saves.
  constexpr double kWorkPerThread = 65536;
  int threads = thread_count;
  if (threads <= 0) {
    const double work = double(grid.points_x) * grid.points_y * (grid.points_x + grid.points_y);
    threads = work < kWorkPerThread ? 1 : HardwareThreads();
  }
  ParallelFor(1, grid.points_x + 1, threads, test_column);
}

}  // namespace qbem
