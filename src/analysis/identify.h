#pragma once
// Naming the mode of a field: which mode of the circular guide its components are closest to.
//
// The candidates are TEmn and TMmn for m = 0..6 and n = 1..4. The field's grid is taken as the
// guide's cross-section: the axis at the grid's centre ((N+1)/2, (N+1)/2), the wall at `radius`
// grid units from it (by default the grid's inscribed circle, (N-1)/2, as qbem-genfield writes),
// x along i and y along j.
//
// The overlap with a candidate is the share of the field that the candidate can explain:
//   overlap^2 = sum over the groups g of ||P_g f_g||^2 / sum over the groups g of ||f_g||^2
// where the groups are the transverse E (Ex and Ey, whichever are given), the transverse H, Ez and
// Hz, f_g is the given field of a group over the whole grid, and P_g the projection onto the
// complex span of the candidate's two polarisations in that group (one for m = 0). The span holds
// every rotation of the pattern about the axis and every complex factor, so the overlap is the
// largest over the polarisation, the rotation and the factor. Each group has a factor of its own:
// the ratio of E to H and of the axial to the transverse parts depend on the frequency the field
// was computed at, which the file does not say. A candidate without a group's component (a TE mode
// has no Ez) explains none of that group. Points outside the wall count in ||f|| only.
//
// The candidates' fields are real up to one complex factor per group (see modes/circular_mode.h),
// so the projections work on real basis fields: a 2 x 2 real Gram matrix and two complex inner
// products per group. The Bessel values come from a table (modes/bessel.h).

#include <string>
#include <vector>

#include "export/data_export.h"
#include "modes/circular_mode.h"

namespace qbem {

struct ComponentField {
  modes::FieldComponent component;
  const ComplexGrid* grid;
};

struct ModeMatch {
  modes::CircularMode mode;
  double overlap = 0;
};

// Every candidate, best first (ties in the candidates' order: TE before TM, m, then n). The grids
// must be of one size; `radius` 0 means the inscribed circle. Throws Error when no field is given,
// the grids differ in size, or the radius is not positive.
std::vector<ModeMatch> IdentifyMode(const std::vector<ComponentField>& fields, double radius = 0);

// "TE21 0.987": the name and the overlap with three decimals.
std::string MatchLine(const ModeMatch& match);

}  // namespace qbem
