/*
 * Compares the counts of sampled points with the bounds of the arrays that the 3D view indexes,
 * and throws an Error giving the sizes when they do not fit. CheckSampledGrid turns the counts
 * into ints and tests them against the field's own arrays; CheckCovers then holds tables filled by
 * earlier stages against the SampledGrid it returned. An empty grid skips the comparison with the
 * arrays in both.
 */
#include "view3d/sampled_grid.h"

#include <cmath>
#include <string>

#include "core/error.h"
#include "core/number.h"

namespace qbem {

namespace {

std::string Text(double value) {
  return NumberToText(value);
}

// A count or bound as an int, or -1 when it is not a whole number in int range.
int WholeCount(double value) {
  // Rounding comes first, so 100.2 gives 100. The limit of 1e9 keeps the cast inside a 32-bit int.
  // A negative within it, such as -3, comes back as itself, so callers test for < 0.
  const double rounded = RoundHalfEven(value);
  if (!std::isfinite(rounded) || rounded < -1e9 || rounded > 1e9) return -1;
  return static_cast<int>(rounded);
}

}  // namespace

SampledGrid CheckSampledGrid(const SessionSettings& settings, const SampledField& field,
                             std::string_view procedure) {
  SampledGrid g;
  const int px = WholeCount(field.PointsX);
  const int py = field.PointsY;
  const int dx = WholeCount(settings.DataX);
  const int dy = WholeCount(settings.DataY);
  const std::string where = std::string(procedure) + ": ";
  if (dx < 0 || dy < 0) {
    throw Error(where + "the grid size " + Text(settings.DataX) + " x " + Text(settings.DataY) +
                " (DataX, DataY) is not a whole number of points of at least 0.");
  }
  if (px < 0) {
    throw Error(where + "the number of sampled columns " + Text(field.PointsX) +
                " (PointsX) is not a whole number of points of at least 0.");
  }
  g.points_x = px;
  g.points_y = py < 0 ? 0 : py;
  g.data_x = dx;
  g.data_y = dy;
  // One count may still be positive here, as with 5 columns of 0 points, so callers must test
  // both. data_x and data_y are already set, which lets ProjectGrid allocate its tables even for
  // an empty grid.
  if (g.points_x == 0 || g.points_y == 0) return g;  // nothing is read or written
  // Points are numbered from 1 and upper bounds are inclusive, so equality fits: with DataX at 50,
  // 50 columns pass and 51 throw.
  const bool fits = g.points_x <= dx && g.points_y <= dy &&
                    g.points_x <= static_cast<int>(field.GridX.upper()) &&
                    g.points_y <= static_cast<int>(field.GridY.upper()) &&
                    g.points_x <= static_cast<int>(field.ZData.upper_i()) &&
                    g.points_y <= static_cast<int>(field.ZData.upper_j()) && field.ZData.allocated();
  if (!fits) {
    throw Error(where + "the sampled grid of " + Text(g.points_x) + " x " + Text(g.points_y) +
                " points does not fit the grid of " + Text(dx) + " x " + Text(dy) + " points (GridX 0.." +
                Text(static_cast<double>(field.GridX.upper())) + ", GridY 0.." +
                Text(static_cast<double>(field.GridY.upper())) + ", ZData 0.." +
                Text(static_cast<double>(field.ZData.upper_i())) + " by 0.." +
                Text(static_cast<double>(field.ZData.upper_j())) +
                "); the field data of this grid have not been read.");
  }
  return g;
}

namespace {

template <typename T>
void CheckGridCovers(const Grid2D<T>& grid, std::string_view grid_name, const SampledGrid& sampled,
                     std::string_view procedure, std::string_view producer) {
  if (sampled.points_x == 0 || sampled.points_y == 0) return;
  // Only sizes are compared: a table of 0..50 by 0..50 covers 50 x 50 points or fewer, whatever
  // its values.
  if (grid.allocated() && static_cast<int>(grid.upper_i()) >= sampled.points_x &&
      static_cast<int>(grid.upper_j()) >= sampled.points_y) {
    return;
  }
  throw Error(std::string(procedure) + ": " + std::string(grid_name) + " holds 0.." +
              Text(static_cast<double>(grid.upper_i())) + " by 0.." +
              Text(static_cast<double>(grid.upper_j())) + " but the sampled grid has " +
              Text(sampled.points_x) + " x " + Text(sampled.points_y) + " points; " + std::string(producer) +
              " has not run for this grid.");
}

}  // namespace

void CheckCovers(const Grid2D<double>& grid, std::string_view grid_name, const SampledGrid& sampled,
                 std::string_view procedure, std::string_view producer) {
  CheckGridCovers(grid, grid_name, sampled, procedure, producer);
}

void CheckCovers(const Grid2D<std::int8_t>& grid, std::string_view grid_name, const SampledGrid& sampled,
                 std::string_view procedure, std::string_view producer) {
  CheckGridCovers(grid, grid_name, sampled, procedure, producer);
}

}  // namespace qbem
