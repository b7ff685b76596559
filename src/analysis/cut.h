#pragma once
// Line cuts: the values of the sampled grid along a straight line or a circle about the centre,
// as the contour map shows them (the transformed ZData of the last run).
//
// CutRequest     what a user asks for: a line between two places, a preset through the centre
//                (along x, along y, at an angle) or a circle of a radius about the centre;
//                ParseCutRequest reads the batch forms "x", "y", "angle:DEG", "circle:R".
// CutPathOf      the request placed on a grid: the line's ends clipped to the grid, or the circle.
// SampleCut      the profile: distance (or angle) and value at every point of the path.
// SampleGridAt   the bilinear value of the grid at one place.
// CutCsv         the profile as CSV ("distance,x,y,value", or "angle_deg,x,y,value" for a circle).

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"

namespace qbem {

enum class CutShape { kLine, kCircle };
std::ostream& operator<<(std::ostream& out, CutShape shape);

enum class CutPreset { kDrawn, kAlongX, kAlongY, kAtAngle, kCircle };
std::ostream& operator<<(std::ostream& out, CutPreset preset);

struct CutRequest {
  CutPreset preset = CutPreset::kAlongX;
  double degrees = 0;                     // kAtAngle: from the x axis, counter-clockwise
  double radius = 0;                      // kCircle: in grid units from the centre
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // kDrawn: the ends in grid coordinates

  friend bool operator==(const CutRequest&, const CutRequest&) = default;
};

// "x", "y", "angle:30", "circle:12.5". Throws Error naming the text and the forms it may take.
CutRequest ParseCutRequest(std::string_view text);
// The short name of a request for files and legends: "x", "y", "angle30", "circle12.5", "drawn".
std::string CutName(const CutRequest& request);

struct CutPath {
  CutShape shape = CutShape::kLine;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // a line's ends, grid coordinates
  double start_distance = 0;              // the distance the profile gives (x0, y0): a preset through
                                          // the centre counts from the centre, negative before it
  double centre_x = 0, centre_y = 0;      // a circle's centre
  double radius = 0;                      // ... and radius
};

// The grid's centre, (EndX / 2, EndY / 2) in grid coordinates.
double GridCentreX(const SampledField& field);
double GridCentreY(const SampledField& field);

// The request on this grid. Throws Error when the field holds no grid, a drawn line has no length
// or misses the grid, or a circle reaches beyond the grid.
CutPath CutPathOf(const SampledField& field, const CutRequest& request);

struct CutPoint {
  double position = 0;  // distance along the line, or the angle in degrees for a circle
  double x = 0, y = 0;  // grid coordinates
  double value = 0;     // the grid's value there
};

struct CutProfile {
  CutShape shape = CutShape::kLine;
  std::string name;
  std::vector<CutPoint> points;  // a masked place of the phase angle has the value not-a-number
  bool cyclic = false;           // the values are phase angles: 180 and -180 are the same phase
};

// The value at (x, y) in grid coordinates, which must lie on the grid: exactly ZData at a grid
// point, bilinear between the four grid points about it.
double SampleGridAt(const SampledField& field, double x, double y);

// A line is sampled at the smaller grid step (so a line along a grid line takes exactly its grid
// points), a circle at least once a degree.
CutProfile SampleCut(const SampledField& field, const CutPath& path, std::string name);

// CR LF lines, shortest digits, "." whatever the locale.
std::string CutCsv(const CutProfile& profile);

// The point of the profile nearest to `position` along it (distance or angle), for a readout that
// follows the pointer; null for an empty profile.
const CutPoint* NearestCutPoint(const CutProfile& profile, double position);
// "x   distance -2   x 0, y 2   value 13" ("angle 90" for a circle).
std::string CutReadoutText(const CutProfile& profile, const CutPoint& point);

}  // namespace qbem
