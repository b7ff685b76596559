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
  // Reads row 3 of the view matrix and the height factor of `view`, the grid, its steps and
  // extremes; `grid` from CheckSampledGrid. With `scan_heights` it also finds the highest scaled
  // height of the surface, which lets a search end once the line of sight has risen above it
  // (worth it when many points are tested).
  SightlineSearch(const SessionSettings& settings, const SampledField& field, const ViewTransform& view,
                  const SampledGrid& grid, bool scan_heights);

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
  // Bounds of the tilted height G = h - slope u of the grid points, where u is a point's distance
  // along the horizontal direction of the line of sight and slope = ViewM33 / |(ViewM31, ViewM32)|
  // the line of sight's rise per unit of u. Seen in G, every line of sight is level: a crossing's
  // gap is (the line's own level) - (G interpolated at the crossing). The grid plane is cut into
  // bands of constant v (the distance across the line of sight's direction), and the lines of
  // each search into blocks of 2^level lines; a block of a band holds the highest and lowest G of
  // the grid points on its lines within reach of the band (a crossing's two points lie less than
  // one step from it), so a line of sight in that band meets no crossing beyond them there.
  struct TiltedBounds {
    struct Bound {
      float high, low;  // rounded outward from the doubles
    };
    struct Level {
      int blocks = 0;             // blocks per band
      std::vector<Bound> bounds;  // band b, block q at b * blocks + q
    };
    struct Search {
      std::vector<Level> levels;  // levels[L - kLowestLevel]: blocks of 2^L lines
      // Per band and lowest-level block, the bounds of that block and of every block after it in
      // the direction the search walks: all that a line of sight can still meet from there.
      Level rest;
    };
    double e_x = 0, e_y = 0;  // the unit horizontal direction toward the viewer
    double slope = 0;         // rise of the line of sight per unit of u
    double center_x = 0, center_y = 0;
    double v_low = 0;  // v of the lower edge of band 0
    double band_width = 1;
    int bands = 0;
    double margin = 0;      // what rounding and the interpolation's reach may add, for every point
    double magnitude = 0;   // the coordinates' reach, scaled by the point's own in Visible
    double short_walk = 0;  // distance in u within which the height cut ends a search
    Search columns, rows;
  };
  // Where a line of sight stands among the tilted bounds: its band and the levels in G beyond which
  // a block's crossings cannot be epsilon below (hide_level) or epsilon above (show_level) it.
  struct Tilt {
    int band;
    double hide_level, show_level;
  };
  static constexpr int kLowestLevel = 2;  // blocks of 4 lines and up

  void BuildTiltedBounds(int points_x, int points_y, double highest, double lowest);
  bool TiltFor(double x, double y, double z, Tilt& tilt) const;

  // ScaleHeight of ZData(i, j). With BaseZ at 0 (as ProjectGrid leaves it) that is the product
  // with the height factor but for the sign of a zero, which no comparison of a gap can tell.
  double Height(int i, int j) const {
    const double z = z_[i * stride_ + j];
    return zero_base_ ? z * view_.height_factor : view_.ScaleHeight(z);
  }
  // One search along the lines of `kColumns ? x_ : y_`; true when it finds the point hidden.
  template <bool kColumns>
  bool SearchHides(double along, double across, double z, int hint, const Tilt* tilt, Gaps& gaps) const;

  Axis x_, y_;
  const double* z_;
  std::size_t stride_;
  ViewTransform view_;  // row 3 of the matrix is the line of sight
  bool zero_base_;
  double m31_, m32_, m33_;
  double epsilon_;
  bool column_search_, row_search_;  // the searches that run at all
  // Height of the line of sight at and beyond which every crossing of a search lies more than
  // epsilon above the surface; infinity when that cannot be shown for this grid and view.
  double top_ = std::numeric_limits<double>::infinity();
  // Likewise the height at and below which every crossing lies more than epsilon below it.
  double bottom_ = -std::numeric_limits<double>::infinity();
  // Present when blocks of lines may be passed over on their tilted bounds (shared by the copies
  // of one search).
  std::shared_ptr<const TiltedBounds> tilted_;
};

}  // namespace qbem
