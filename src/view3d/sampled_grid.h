#pragma once
// The sampled extent that the 3D view walks, checked against the arrays it reads and writes.
//
// ReadFieldData leaves PointsX by PointsY sampled points in GridX, GridY and ZData (bounds
// 0..DataX by 0..DataY). The 3D view's loops index those arrays, and the ones it allocates itself,
// directly; a session whose counts exceed its arrays (a projection or a drawing run before the
// field data of this grid were read) would read or write past them. CheckSampledGrid turns that
// into an Error naming the procedure and the sizes, once per call, outside every loop.

#include <cstdint>
#include <string_view>

#include "core/grid.h"
#include "core/session.h"

namespace qbem {

struct SampledGrid {
  int points_x = 0;  // PointsX, 0 when the grid is empty
  int points_y = 0;  // PointsY, likewise
  int data_x = 0;    // DataX: upper bound along i of the arrays the 3D view allocates
  int data_y = 0;    // DataY
};

// Throws Error when PointsX/PointsY do not fit DataX/DataY, GridX, GridY or ZData.
SampledGrid CheckSampledGrid(const SessionSettings& settings, const SampledField& field,
                             std::string_view procedure);
inline SampledGrid CheckSampledGrid(const Session& session, std::string_view procedure) {
  return CheckSampledGrid(session, session, procedure);
}

// Throws Error when `grid` (a table the 3D view filled earlier) does not cover the sampled points.
void CheckCovers(const Grid2D<double>& grid, std::string_view grid_name, const SampledGrid& sampled,
                 std::string_view procedure, std::string_view producer);
void CheckCovers(const Grid2D<std::int8_t>& grid, std::string_view grid_name, const SampledGrid& sampled,
                 std::string_view procedure, std::string_view producer);

}  // namespace qbem
