#pragma once
// SightlineSearch: what the visibility test reads from the session, copied out once per procedure
// so that the test of one point touches no session field and tests can run on several threads.

#include "pipeline/session.h"
#include "view3d/sampled_grid.h"

namespace qbem {

class SightlineSearch {
 public:
  // Reads the view matrix row 3, the grid and its extremes; `grid` from CheckSampledGrid.
  SightlineSearch(const Session& session, const SampledGrid& grid);

  // True when the point (x, y) of the grid plane at scaled height z is visible.
  bool Visible(double x, double y, double z) const;

 private:
  double Height(int i, int j) const { return base_z_ + (z_[i * stride_ + j] - base_z_) * height_factor_; }

  const double* grid_x_;
  const double* grid_y_;
  const double* z_;
  std::size_t stride_;
  int points_x_, points_y_;
  double origin_x_, origin_y_, end_x_, end_y_, step_x_, step_y_;
  double m31_, m32_, m33_;
  double base_z_, height_factor_, epsilon_;
  bool column_search_, row_search_;  // the searches that run at all
  bool columns_in_order_;            // GridX finite and non-decreasing over 1..PointsX
  bool rows_in_order_;               // GridY likewise
};

}  // namespace qbem
