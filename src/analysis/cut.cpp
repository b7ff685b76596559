// Line cuts through the sampled grid.
//
// Coordinates. Grid coordinates as the contour map traces them: sampled column i lies at
// x = GridX(i) = (i-1) StepX, sampled row j at y = GridY(j) = (j-1) StepY, both from 0; the grid is
// the rectangle [0, EndX] x [0, EndY] and its centre (EndX / 2, EndY / 2), which is a grid point of
// an odd grid sampled with step 1.
//
// Interpolation. A place (x, y) has the fractional cell coordinates u = x / StepX, v = y / StepY;
// the cell is (i0, j0) = (floor u, floor v), kept inside the grid so that the last line of points
// is the far side of the last cell, and the weights are fu = u - i0, fv = v - j0. The value is the
// bilinear mix of the cell's four corners, first along x on both rows, then along y. A weight of
// exactly 0 or 1 takes the corner's value itself, not a mix, so a place on a grid point gives
// ZData there exactly and a place on a grid line mixes only along it.
//
// Sampling. A line is cut into N equal steps no longer than the grid step along it (StepX along x,
// StepY along y, the smaller of the two otherwise); the k-th point is the start plus k/N of the
// line, formed as (difference times k) / N, so the points of a line from grid point to grid point
// along a grid line are the grid points themselves. Presets through the centre run across the
// whole grid; their distance counts from the centre. A circle is sampled at whole fractions of a
// degree (360 points, or a multiple of 360 so that no two points lie more than a grid step apart),
// from 0 to 360 degrees inclusive so its profile closes; its quarter points take exact sines.
//
// Phase angle. Of a field of the phase angle (not a number at its masked points) a place whose
// mix takes a masked corner has no value: it stays in the profile as not-a-number, so the plot
// leaves a gap there, and the CSV leaves it out. A cell across the cut at +-180 degrees is mixed
// with its negative corners a turn up, and the result brought back.
//
// Tolerances. kEdge = 1e-9 grid units: a place that rounding puts that far beyond the grid is taken
// as on its edge, and a circle may reach that far beyond it.

#include "analysis/cut.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include "core/error.h"
#include "core/number.h"
#include "core/phase.h"
#include "core/plain_number.h"

namespace qbem {
namespace {

constexpr double kEdge = 1e-9;

std::string Shortest(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

[[noreturn]] void FailRequest(std::string_view text, const std::string& why) {
  throw Error("The cut " + QuoteForMessage(text) + " " + why +
              "; a cut is x, y, angle:DEG (degrees from the x axis) or circle:R (grid units from the "
              "centre)");
}

double NumberAfter(std::string_view text, std::string_view prefix) {
  const PlainNumber number = ParsePlainNumber(text.substr(prefix.size()));
  if (number.status != PlainNumberStatus::kOk || !std::isfinite(number.value)) {
    FailRequest(text, "needs a number after \"" + std::string(prefix) + "\"");
  }
  return number.value;
}

bool HasGrid(const SampledField& f) {
  return f.ZData.allocated() && f.PointsX >= 1 && f.PointsY >= 1 && f.GridX.allocated() &&
         f.GridY.allocated();
}

double StepOf(const SampledField& f, bool along_x) {
  const int n = along_x ? static_cast<int>(f.PointsX) : f.PointsY;
  const double end = along_x ? static_cast<double>(f.EndX) : static_cast<double>(f.EndY);
  return n > 1 ? end / (n - 1) : 1;
}

// The part [t0, t1] of the line p + t d that lies on the grid, or nothing.
bool ClipToGrid(const SampledField& f, double px, double py, double dx, double dy, double& t0, double& t1) {
  const double ends[2] = {static_cast<double>(f.EndX), static_cast<double>(f.EndY)};
  const double p[2] = {px, py}, d[2] = {dx, dy};
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0) {
      if (p[axis] < -kEdge || p[axis] > ends[axis] + kEdge) return false;
      continue;
    }
    double low = (0 - p[axis]) / d[axis], high = (ends[axis] - p[axis]) / d[axis];
    if (low > high) std::swap(low, high);
    t0 = std::max(t0, low);
    t1 = std::min(t1, high);
  }
  return t0 <= t1;
}

double Mix(double a, double b, double t) {
  if (t == 0) return a;
  if (t == 1) return b;
  return a + (b - a) * t;
}

// Cell index (0-based) and weight of a fractional coordinate over `points` grid points.
void CellOf(double u, int points, int& cell, double& weight) {
  if (points <= 1) {
    cell = 0;
    weight = 0;
    return;
  }
  cell = std::clamp(static_cast<int>(std::floor(u)), 0, points - 2);
  weight = std::clamp(u - cell, 0.0, 1.0);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, CutShape shape) {
  return out << (shape == CutShape::kLine ? "line" : "circle");
}

std::ostream& operator<<(std::ostream& out, CutPreset preset) {
  switch (preset) {
    case CutPreset::kDrawn:
      return out << "drawn";
    case CutPreset::kAlongX:
      return out << "along x";
    case CutPreset::kAlongY:
      return out << "along y";
    case CutPreset::kAtAngle:
      return out << "at an angle";
    case CutPreset::kCircle:
      return out << "circle";
  }
  return out;
}

CutRequest ParseCutRequest(std::string_view text) {
  CutRequest request;
  if (text == "x") {
    request.preset = CutPreset::kAlongX;
  } else if (text == "y") {
    request.preset = CutPreset::kAlongY;
  } else if (text.starts_with("angle:")) {
    request.preset = CutPreset::kAtAngle;
    request.degrees = NumberAfter(text, "angle:");
  } else if (text.starts_with("circle:")) {
    request.preset = CutPreset::kCircle;
    request.radius = NumberAfter(text, "circle:");
    if (!(request.radius > 0)) FailRequest(text, "needs a radius above 0");
  } else {
    FailRequest(text, "is not one of the cuts");
  }
  return request;
}

std::string CutName(const CutRequest& request) {
  switch (request.preset) {
    case CutPreset::kAlongX:
      return "x";
    case CutPreset::kAlongY:
      return "y";
    case CutPreset::kAtAngle:
      return "angle" + Shortest(request.degrees);
    case CutPreset::kCircle:
      return "circle" + Shortest(request.radius);
    case CutPreset::kDrawn:
      break;
  }
  return "drawn";
}

double GridCentreX(const SampledField& field) {
  return static_cast<double>(field.EndX) / 2;
}
double GridCentreY(const SampledField& field) {
  return static_cast<double>(field.EndY) / 2;
}

CutPath CutPathOf(const SampledField& field, const CutRequest& request) {
  if (!HasGrid(field)) throw Error("There is no field to cut: run Overview first");
  const std::string name = CutName(request);
  const double cx = GridCentreX(field), cy = GridCentreY(field);
  CutPath path;
  if (request.preset == CutPreset::kCircle) {
    const double room =
        std::min({cx, cy, static_cast<double>(field.EndX) - cx, static_cast<double>(field.EndY) - cy});
    if (!(request.radius > 0) || request.radius > room + kEdge) {
      throw Error("The cut " + QuoteForMessage(name) + " needs a radius above 0 and at most " +
                  Shortest(room) + " grid units, to stay on the grid; it is " + Shortest(request.radius));
    }
    path.shape = CutShape::kCircle;
    path.centre_x = cx;
    path.centre_y = cy;
    path.radius = request.radius;
    return path;
  }
  double px = cx, py = cy, dx = 0, dy = 0;
  double t0 = -std::numeric_limits<double>::infinity(), t1 = std::numeric_limits<double>::infinity();
  double length_scale = 1;  // the length of d
  if (request.preset == CutPreset::kDrawn) {
    px = request.x0;
    py = request.y0;
    dx = request.x1 - request.x0;
    dy = request.y1 - request.y0;
    length_scale = std::hypot(dx, dy);
    if (!std::isfinite(length_scale) || length_scale == 0) {
      throw Error("A cut needs two different places on the map; the line drawn has no length");
    }
    t0 = 0;
    t1 = 1;
  } else {
    const double degrees = request.preset == CutPreset::kAlongX   ? 0
                           : request.preset == CutPreset::kAlongY ? 90
                                                                  : request.degrees;
    const PhaseTurn turn = PhaseTurnOf(degrees);  // exact along the axes
    dx = turn.cos;
    dy = turn.sin;
  }
  if (!ClipToGrid(field, px, py, dx, dy, t0, t1)) {
    throw Error("The cut " + QuoteForMessage(name) + " does not cross the grid");
  }
  path.shape = CutShape::kLine;
  path.x0 = t0 == 0 ? px : px + t0 * dx;
  path.y0 = t0 == 0 ? py : py + t0 * dy;
  path.x1 = t1 == 1 && request.preset == CutPreset::kDrawn ? request.x1 : px + t1 * dx;
  path.y1 = t1 == 1 && request.preset == CutPreset::kDrawn ? request.y1 : py + t1 * dy;
  path.start_distance = t0 * length_scale;
  return path;
}

double SampleGridAt(const SampledField& f, double x, double y) {
  const int points_x = static_cast<int>(f.PointsX), points_y = f.PointsY;
  int i0 = 0, j0 = 0;
  double fu = 0, fv = 0;
  CellOf((x - static_cast<double>(f.OriginX)) / StepOf(f, true), points_x, i0, fu);
  CellOf((y - static_cast<double>(f.OriginY)) / StepOf(f, false), points_y, j0, fv);
  const auto z = [&](int i, int j) {
    return f.ZData(static_cast<std::size_t>(std::min(i, points_x)),
                   static_cast<std::size_t>(std::min(j, points_y)));
  };
  const int i = i0 + 1, j = j0 + 1;
  if (f.PhaseAngle) {
    // Across the cut at +-180 degrees the angles are mixed a turn up and brought back (core/phase.h).
    // Only the corners the mix takes decide that: on a row or column of the grid its two, at a grid
    // point its own, which thus comes back exactly and whatever its neighbours hold (masked ones too).
    double c[4] = {z(i, j), z(i + 1, j), z(i, j + 1), z(i + 1, j + 1)};
    const bool taken[4] = {fu < 1 && fv<1, fu> 0 && fv<1, fu<1 && fv> 0, fu> 0 && fv > 0};
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (int k = 0; k < 4; ++k) {
      if (!taken[k]) continue;
      lo = std::min(lo, c[k]);
      hi = std::max(hi, c[k]);
    }
    if (AcrossPhaseCut(lo, hi)) {
      for (double& v : c) v = UnwrappedPhaseAngle(v);
    }
    if (fv == 0) return WrappedPhaseAngle(Mix(c[0], c[1], fu));
    if (fv == 1) return WrappedPhaseAngle(Mix(c[2], c[3], fu));
    return WrappedPhaseAngle(Mix(Mix(c[0], c[1], fu), Mix(c[2], c[3], fu), fv));
  }
  if (fv == 0) return Mix(z(i, j), z(i + 1, j), fu);
  if (fv == 1) return Mix(z(i, j + 1), z(i + 1, j + 1), fu);
  return Mix(Mix(z(i, j), z(i + 1, j), fu), Mix(z(i, j + 1), z(i + 1, j + 1), fu), fv);
}

CutProfile SampleCut(const SampledField& field, const CutPath& path, std::string name) {
  CutProfile profile;
  profile.shape = path.shape;
  profile.name = std::move(name);
  profile.cyclic = field.PhaseAngle;
  if (!HasGrid(field)) return profile;
  const double step_x = StepOf(field, true), step_y = StepOf(field, false);
  if (path.shape == CutShape::kCircle) {
    const double step = std::min(step_x, step_y);
    const double per_degree = std::ceil(2 * M_PI * path.radius / (360 * step));
    const int n = 360 * static_cast<int>(std::clamp(per_degree, 1.0, 1000.0));
    profile.points.reserve(static_cast<std::size_t>(n) + 1);
    for (int k = 0; k <= n; ++k) {
      const double degrees = 360.0 * k / n;
      const PhaseTurn turn = PhaseTurnOf(degrees);
      CutPoint point;
      point.position = degrees;
      point.x = path.centre_x + path.radius * turn.cos;
      point.y = path.centre_y + path.radius * turn.sin;
      point.value = SampleGridAt(field, point.x, point.y);
      profile.points.push_back(point);
    }
    return profile;
  }
  const double dx = path.x1 - path.x0, dy = path.y1 - path.y0;
  const double length = std::hypot(dx, dy);
  const double step = dy == 0 ? step_x : dx == 0 ? step_y : std::min(step_x, step_y);
  const double steps = std::ceil(length / step - kEdge);
  const int n = static_cast<int>(std::clamp(steps, 0.0, 1e7));
  profile.points.reserve(static_cast<std::size_t>(n) + 1);
  for (int k = 0; k <= n; ++k) {
    CutPoint point;
    point.x = n == 0 ? path.x0 : path.x0 + dx * k / n;
    point.y = n == 0 ? path.y0 : path.y0 + dy * k / n;
    point.position = path.start_distance + (n == 0 ? 0 : length * k / n);
    point.value = SampleGridAt(field, point.x, point.y);
    profile.points.push_back(point);
  }
  return profile;
}

std::string CutCsv(const CutProfile& profile) {
  std::string text =
      profile.shape == CutShape::kCircle ? "angle_deg,x,y,value\r\n" : "distance,x,y,value\r\n";
  text.reserve(text.size() + profile.points.size() * 48);
  for (const CutPoint& p : profile.points) {
    if (std::isnan(p.value)) continue;  // a masked place has no value to give
    text += Shortest(p.position);
    text += ',';
    text += Shortest(p.x);
    text += ',';
    text += Shortest(p.y);
    text += ',';
    text += Shortest(p.value);
    text += "\r\n";
  }
  return text;
}

const CutPoint* NearestCutPoint(const CutProfile& profile, double position) {
  const std::vector<CutPoint>& points = profile.points;
  if (points.empty() || std::isnan(position)) return nullptr;
  // Positions grow along the profile.
  const auto after = std::lower_bound(points.begin(), points.end(), position,
                                      [](const CutPoint& p, double at) { return p.position < at; });
  if (after == points.begin()) return &points.front();
  if (after == points.end()) return &points.back();
  const auto before = after - 1;
  return position - before->position <= after->position - position ? &*before : &*after;
}

std::string CutReadoutText(const CutProfile& profile, const CutPoint& point) {
  return profile.name + (profile.shape == CutShape::kCircle ? "   angle " : "   distance ") +
         NumberToLabelText(point.position) + "   x " + NumberToLabelText(point.x) + ", y " +
         NumberToLabelText(point.y) + "   value " +
         (std::isnan(point.value) ? std::string("masked") : NumberToLabelText(point.value));
}

}  // namespace qbem
