/*
 * Turns two complex component grids into real vectors at one phase, and chooses the points where
 * arrows stand. The constructor evaluates the whole grid once, so AtPoint, At and TransverseArrows
 * only read stored values, and another phase needs another InstantField. Inside is the one test of
 * the wall, used both for the largest magnitude and for placing arrows.
 */
#include "analysis/transverse_field.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/phase.h"

namespace qbem {

InstantField::InstantField(const ComplexGrid& fx, const ComplexGrid& fy, double phase_degrees, double radius)
    : side_(fx.side), centre_((static_cast<double>(fx.side) + 1) / 2) {
  if (fy.side != fx.side) {
    throw Error("The two transverse components must have grids of one size, not " + std::to_string(fx.side) +
                " and " + std::to_string(fy.side) + " points per side");
  }
  // Set before the loop below, because Inside reads it there. A side of 5 gives centre 3 and
  // radius 2.
  radius_ = radius > 0 ? radius : (static_cast<double>(side_) - 1) / 2;
  const PhaseTurn turn = PhaseTurnOf(phase_degrees);
  values_.resize(side_ * side_);
  for (std::size_t i = 1; i <= side_; ++i) {
    for (std::size_t j = 1; j <= side_; ++j) {
      const Vector2 f{FieldAtPhase(fx.re(i, j), fx.im(i, j), turn),
                      FieldAtPhase(fy.re(i, j), fy.im(i, j), turn)};
      values_[(i - 1) * side_ + (j - 1)] = f;
      if (Inside(static_cast<double>(i), static_cast<double>(j)))
        largest_ = std::max(largest_, std::hypot(f.x, f.y));
    }
  }
}

bool InstantField::Inside(double u, double v) const {
  // The relative slack keeps points lying exactly on the wall from being lost to rounding.
  return std::hypot(u - centre_, v - centre_) <= radius_ * (1 + 1e-9);
}

Vector2 InstantField::AtPoint(std::size_t i, std::size_t j) const {
  return values_[(i - 1) * side_ + (j - 1)];
}

Vector2 InstantField::At(double u, double v) const {
  // A single point has no cell to interpolate in, and side_ - 1 would give the index 0, below the
  // first point.
  if (side_ == 1) return values_[0];
  const double top = static_cast<double>(side_);
  u = std::clamp(u, 1.0, top);
  v = std::clamp(v, 1.0, top);
  // The cell's lower corner stops at N-1 so that i + 1 and j + 1 exist. With N = 5 and u = 5, i is
  // 4 and a is 1, which yields the last point itself.
  const std::size_t i = std::min(static_cast<std::size_t>(u), side_ - 1),
                    j = std::min(static_cast<std::size_t>(v), side_ - 1);
  const double a = u - static_cast<double>(i), b = v - static_cast<double>(j);
  const Vector2 f00 = AtPoint(i, j), f10 = AtPoint(i + 1, j), f01 = AtPoint(i, j + 1),
                f11 = AtPoint(i + 1, j + 1);
  return {(1 - a) * ((1 - b) * f00.x + b * f01.x) + a * ((1 - b) * f10.x + b * f11.x),
          (1 - a) * ((1 - b) * f00.y + b * f01.y) + a * ((1 - b) * f10.y + b * f11.y)};
}

int DefaultArrowSpacing(const InstantField& field) {
  // A side of 65 has radius 32 and so spacing 4. Below radius 4 the quotient rounds to 0, hence
  // the floor of 1.
  return std::max(1, static_cast<int>(std::lround(2 * field.radius() / 16)));
}

std::vector<Arrow> TransverseArrows(const InstantField& field, int spacing) {
  const int step = spacing > 0 ? spacing : DefaultArrowSpacing(field);
  std::vector<Arrow> arrows;
  // Offsets from the centre point (or the centre between four points for an even side).
  const long long side = static_cast<long long>(field.side());
  const long long lo = side % 2 ? (side + 1) / 2 : side / 2;  // a point at or just below the centre
  // Goes back from lo in whole steps to the lowest index still at least 1, so that lo stays on the
  // arrow grid. Side 9 with step 3 has lo = 5 and starts at 2, giving 2, 5, 8.
  const long long first_i = lo - ((lo - 1) / step) * step;
  for (long long i = first_i; i <= side; i += step) {
    for (long long j = first_i; j <= side; j += step) {
      const double u = static_cast<double>(i), v = static_cast<double>(j);
      if (!field.Inside(u, v)) continue;
      arrows.push_back(Arrow{u, v, field.AtPoint(static_cast<std::size_t>(i), static_cast<std::size_t>(j))});
    }
  }
  return arrows;
}

}  // namespace qbem
