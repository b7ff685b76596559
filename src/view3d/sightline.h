#pragma once
// SightlineSearch: what the visibility test reads from the session, copied out once per procedure
// so that the test of one point touches no session field and tests can run on several threads.

#include <limits>
#include <memory>
#include <vector>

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
  // Highest and lowest scaled height over square blocks of cells, level by level: the block (p, q)
  // of level L holds the grid points p 2^L + 1 .. (p + 1) 2^L + 1 along i and likewise along j
  // (neighbouring blocks share their border line), clipped to the grid.
  struct HeightPyramid {
    struct Level {
      int blocks_x = 0, blocks_y = 0;
      std::vector<double> bounds;  // highest, lowest of block (p, q) at 2 (p blocks_y + q)
    };
    std::vector<Level> levels;  // levels[L - kLowestLevel]
  };
  static constexpr int kLowestLevel = 2;  // blocks of 4 x 4 cells and up
  // Verdict on a stretch of lines of a search, from the bounds of one block.
  enum class Stretch { kSkip, kTooWide, kKeep };

  void BuildPyramid(int points_x, int points_y);
  template <bool kColumns>
  Stretch Judge(int level, int k, int step, double ta, int cell_a, double along, double across_start,
                double z, const Gaps& gaps, int& end) const;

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
  // Present when stretches of a search may be skipped on the bounds of the blocks they cross
  // (shared by the copies of one search).
  std::shared_ptr<const HeightPyramid> pyramid_;
};

}  // namespace qbem
