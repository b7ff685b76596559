#pragma once
// SightlineSearch: what the visibility test reads from the session, copied out once per procedure
// so that the test of one point touches no session field and tests can run on several threads.

#include <limits>

#include "core/session.h"
#include "core/view_transform.h"
#include "view3d/sampled_grid.h"

namespace qbem {

class SightlineSearch {
 public:
  // Reads row 3 of the view matrix, the grid and its extremes; `grid` from CheckSampledGrid.
  // With `scan_heights` it also finds the highest scaled height of the surface, which lets a
  // search end once the line of sight has risen above it (worth it when many points are tested).
  SightlineSearch(const Session& session, const SampledGrid& grid, bool scan_heights);

  // True when the point (x, y) of the grid plane at scaled height z is visible. For a grid point,
  // own_i and own_j name its column and row, which saves finding where the searches start; 0
  // when the point is not one (the answer is the same either way).
  bool Visible(double x, double y, double z, int own_i = 0, int own_j = 0) const;

 private:
  // One direction of the grid: the sampled lines GridX (or GridY) and their extent.
  struct Axis {
    const double* lines = nullptr;  // lines[1..points]
    int points = 0;
    double origin = 0, end = 0, step = 1;
    double inverse = 0;     // 1 / step when multiplying by it divides exactly (a power of two), else 0
    bool in_order = false;  // lines finite and non-decreasing, end >= origin
    bool regular = false;   // every line and the end within 1e-7 steps of origin + (k-1) step, step > 0
    double PerStep(double v) const { return inverse != 0 ? v * inverse : v / step; }
  };
  struct Gaps {
    double min, max;
    int crossings;
  };

  double Height(int i, int j) const { return view_.ScaleHeight(z_[i * stride_ + j]); }
  // One search along the lines of `kColumns ? x_ : y_`; true when it finds the point hidden.
  template <bool kColumns>
  bool SearchHides(double along, double across, double z, int hint, Gaps& gaps) const;

  Axis x_, y_;
  const double* z_;
  std::size_t stride_;
  ViewTransform view_;  // row 3 of the matrix is the line of sight
  double m31_, m32_, m33_;
  double epsilon_;
  bool column_search_, row_search_;  // the searches that run at all
  // Height of the line of sight at and beyond which every crossing of a search lies more than
  // epsilon above the surface; infinity when that cannot be shown for this grid and view.
  double top_ = std::numeric_limits<double>::infinity();
};

}  // namespace qbem
