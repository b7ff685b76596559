#pragma once
// The transverse field of a mode at one instant, and its arrows.
//
// Coordinates are the grid's: (u, v) with u along i and v along j, point (i, j) at u = i, v = j.
// The guide's axis is at the grid's centre c = (N+1)/2 and its wall at `radius` grid units from it
// (the inscribed circle (N-1)/2 unless told), as everywhere the mode's files are read.
//
// The instant field at the phase phi is Re(F e^{j phi}) = Re F cos phi - Im F sin phi for each of
// the two components (Ex, Ey or Hx, Hy), with the turn factors of core/phase.h; between the points it is
// interpolated bilinearly, which reproduces a field that varies linearly exactly (the field near the axis of
// most modes).
//
// Arrows stand on an even, decimated grid: every `spacing`-th point in both directions, through the
// centre point when the side is odd (so that the picture is as symmetric as the mode), and only
// inside the wall.

#include <vector>

#include "export/data_export.h"

namespace qbem {

struct Vector2 {
  double x = 0, y = 0;
};

class InstantField {
 public:
  // The grids must be of one size; `radius` 0 means the inscribed circle.
  InstantField(const ComplexGrid& fx, const ComplexGrid& fy, double phase_degrees, double radius = 0);

  std::size_t side() const { return side_; }
  double centre() const { return centre_; }
  double radius() const { return radius_; }
  // The largest magnitude at a grid point inside the wall.
  double largest() const { return largest_; }
  bool Inside(double u, double v) const;
  // The field at grid point (i, j), and between the points (u, v in [1, N]; clamped outside).
  Vector2 AtPoint(std::size_t i, std::size_t j) const;
  Vector2 At(double u, double v) const;

 private:
  std::size_t side_;
  double centre_, radius_, largest_ = 0;
  std::vector<Vector2> values_;  // (i-1) * side + (j-1)
};

struct Arrow {
  double u = 0, v = 0;  // where it stands
  Vector2 field;        // the field there
};

// `spacing` 0 takes DefaultArrowSpacing: about 17 arrows across the diameter.
std::vector<Arrow> TransverseArrows(const InstantField& field, int spacing = 0);
int DefaultArrowSpacing(const InstantField& field);

}  // namespace qbem
