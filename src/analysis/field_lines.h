#pragma once
// Evenly spaced field lines of the instant transverse field (analysis/transverse_field.h).
//
// A field line follows the direction of the field: du/ds = F/|F| with s its length in grid units.
// It is integrated with the classical fourth-order Runge-Kutta method at the step h = d/10, d being
// the separation of the lines (by default the diameter / 14), and the field interpolated
// bilinearly between the grid's points.
//
// The lines are placed as a stream of seeds, each one the separation d away from a line already
// drawn: beside every point of every line, at d on either side across it, a seed is taken when it
// lies inside the wall, where the field is not near zero, and at least d from every line; when
// the lines have no more seeds, a sweep over the disk at d / 2 looks for room for more. From its
// seed a line is traced both ways until it
//   - leaves the wall: it ends on the wall circle itself (or at the grid's edge, for a wall
//     beyond it);
//   - reaches a critical point: |F| below 1e-3 of the largest |F| inside the wall;
//   - comes closer than d / 2 to another line, or to itself further back than 3 d along it;
//   - closes on itself: back within two steps of its seed after more than 2 d, and then it is
//     closed at its seed (the loops of a rotating field).
// So every two lines stay at least d / 2 apart (to within a step), and any point of the disk away
// from the critical points has a line within about d of it: the spacing is even within a factor 2.

#include <vector>

#include "analysis/transverse_field.h"

namespace qbem {

struct FieldLine {
  std::vector<Vector2> points;  // (u, v) in grid coordinates, in the direction of the field
  bool closed = false;          // the last point is the first
};

// `separation` 0 means the diameter / 14. A field that is zero everywhere, or a grid of one point,
// has no lines.
std::vector<FieldLine> TraceFieldLines(const InstantField& field, double separation = 0);

// The separation TraceFieldLines takes for `separation` 0.
double DefaultLineSeparation(const InstantField& field);

}  // namespace qbem
