#include "overview/readout.h"

#include <cmath>
#include <limits>

#include "core/number.h"
#include "core/picture_placement.h"
#include "core/view_transform.h"
#include "overview/run_plan.h"

namespace qbem {
namespace {

bool HasGrid(const Session& s) {
  const double points_x = s.PointsX;
  if (!(points_x >= 1 && s.PointsY >= 1)) return false;
  const auto px = static_cast<std::size_t>(points_x), py = static_cast<std::size_t>(s.PointsY);
  return s.ZData.upper_i() >= px && s.ZData.upper_j() >= py && s.GridX.upper() >= px && s.GridY.upper() >= py;
}

// Whether the picture shows a contour map at (ux, uy): the map's pictures of the mode, and in one
// figure, where both share the picture, its upper half (y downward, so above the middle).
bool ShowsMap(FigureMode mode, int picture, double uy) {
  if (mode == FigureMode::kNone) return false;
  const FigureModeFacts& facts = FactsOf(mode);
  if (!facts.maps.Holds(picture)) return false;
  return !facts.wireframes.Holds(picture) || uy < 0;
}

PointReadout At(const Session& s, int i, int j, bool wire) {
  return {i,   j, s.GridX(static_cast<std::size_t>(i)), s.GridY(static_cast<std::size_t>(j)), s.ZData(i, j),
          wire};
}

// The grid place under (ux, uy) of a map: the picture's point taken back through the map's
// placement, then through the first two rows of the view transform.
std::optional<GridPlace> MapPlace(const Session& s, FigureMode mode, double ux, double uy) {
  const auto [sx, sy] = PicturePlacement::OfMap(mode, s.PlotMin).Unplace(ux, -uy);
  const ViewTransform view(s, s.HeightFactor);
  const double det = view.m11 * view.m22 - view.m12 * view.m21;
  if (!(std::fabs(det) > 1e-9)) return std::nullopt;  // a map seen edge-on shows no point
  return GridPlace{view.center_x + (view.m22 * sx - view.m12 * sy) / det,
                   view.center_y + (-view.m21 * sx + view.m11 * sy) / det};
}

std::optional<PointReadout> MapReadout(const Session& s, FigureMode mode, double ux, double uy) {
  const std::optional<GridPlace> place = MapPlace(s, mode, ux, uy);
  if (!place) return std::nullopt;
  const double x = place->x, y = place->y;
  const double step_x = s.StepX, step_y = s.StepY;
  if (!(step_x > 0 && step_y > 0)) return std::nullopt;
  const int i = static_cast<int>(std::lround((x - s.GridX(1)) / step_x)) + 1;
  const int j = static_cast<int>(std::lround((y - s.GridY(1)) / step_y)) + 1;
  if (i < 1 || j < 1 || i > static_cast<int>(static_cast<double>(s.PointsX)) || j > s.PointsY)
    return std::nullopt;
  return At(s, i, j, false);
}

std::optional<PointReadout> WireReadout(const Session& s, FigureMode mode, int picture, double ux, double uy,
                                        double reach, int hidden_line) {
  const std::optional<PlannedWireframe> planned = PlannedWireframeOf(mode, picture);
  if (!planned) return std::nullopt;
  // The wireframe's own projection and placement, at the picture's multiple of HeightFactor.
  const ViewTransform view(s, static_cast<double>(s.HeightFactor) * planned->multiple);
  const PicturePlacement placement = PicturePlacement::OfWireframe(mode, s.PlotMin);
  const int points_x = static_cast<int>(static_cast<double>(s.PointsX)), points_y = s.PointsY;
  // The visibility table of the last run belongs to the run's last wireframe.
  const bool table = hidden_line == 1 && planned->last &&
                     s.VisibilityTable.upper_i() >= static_cast<std::size_t>(points_x) &&
                     s.VisibilityTable.upper_j() >= static_cast<std::size_t>(points_y);
  double best = reach * reach;
  std::optional<PointReadout> found;
  for (int i = 1; i <= points_x; ++i) {
    const double x = s.GridX(static_cast<std::size_t>(i));
    for (int j = 1; j <= points_y; ++j) {
      if (table && s.VisibilityTable(i, j) != 1) continue;
      if (std::isnan(s.ZData(i, j))) continue;  // a masked point of the phase angle is not drawn
      const double y = s.GridY(static_cast<std::size_t>(j));
      const auto [px, py] =
          placement.Place(view.PictureX(x, y), view.PictureY(x, y, view.ScaleHeight(s.ZData(i, j))));
      const double ex = px - ux, ey = -py - uy;
      const double d = ex * ex + ey * ey;
      if (d <= best) {
        best = d;
        found = At(s, i, j, true);
      }
    }
  }
  return found;
}

}  // namespace

std::optional<PointReadout> ReadoutAt(const Session& session, FigureMode mode, int picture, double ux,
                                      double uy, double reach, int hidden_line) {
  if (!HasGrid(session) || !std::isfinite(ux) || !std::isfinite(uy)) return std::nullopt;
  if (ShowsMap(mode, picture, uy)) return MapReadout(session, mode, ux, uy);
  return WireReadout(session, mode, picture, ux, uy, reach, hidden_line);
}

std::optional<GridPlace> MapPlaceAt(const Session& session, FigureMode mode, int picture, double ux,
                                    double uy) {
  if (!HasGrid(session) || !std::isfinite(ux) || !std::isfinite(uy)) return std::nullopt;
  if (!ShowsMap(mode, picture, uy)) return std::nullopt;
  return MapPlace(session, mode, ux, uy);
}

std::optional<GridPlace> MapUserPoint(const Session& s, FigureMode mode, int picture, double x, double y) {
  if (!HasGrid(s) || mode == FigureMode::kNone || !FactsOf(mode).maps.Holds(picture)) return std::nullopt;
  const ViewTransform view(s, s.HeightFactor);
  const auto [px, py] = PicturePlacement::OfMap(mode, s.PlotMin).Place(view.PictureX(x, y), view.FlatY(x, y));
  return GridPlace{px, -py};
}

namespace {

std::string Digits(double value) {
  return NumberToLabelText(Number(value));
}

// "x 11" in grid coordinates, or "x (mm) 1.1" in the axis's units.
std::string Coordinate(const char* name, double grid, const MapAxis* axis) {
  if (axis == nullptr || !axis->physical) return std::string(name) + " " + Digits(grid);
  const std::string title = axis->title.empty() ? std::string(name) : axis->title;
  return title + " " + Digits(axis->origin + axis->rate * grid);
}

}  // namespace

std::string ReadoutText(const Session& s, const PointReadout& r, const MapAxis* x_axis,
                        const MapAxis* y_axis) {
  std::string text = "i " + std::to_string(r.i) + ", j " + std::to_string(r.j) + "   " +
                     Coordinate("x", r.x, x_axis) + ", " + Coordinate("y", r.y, y_axis) + "   value ";
  if (s.PhaseAngle) {
    text += std::isnan(r.value) ? std::string("masked (amplitude below the cutoff)") : Digits(r.value) + "°";
  } else {
    text += Digits(r.value);
  }
  if (s.DBTransformation == 1 && !s.PhaseAngle) {
    // Normalised dB data run from -1 at the cutoff to 0 at the maximum: the level in dB is the
    // value times the cutoff.
    const double db =
        s.Normalization == 1 ? r.value * std::fabs(static_cast<double>(s.LowerCutoff)) : r.value;
    text += s.Normalization == 1 ? "   (" + Digits(db) + " dB)" : " dB";
  }
  if (r.on_wireframe) text += "   (nearest visible point)";
  return text;
}

}  // namespace qbem
