#include "overview/readout.h"

#include <cmath>
#include <limits>

#include "core/number.h"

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

// The wireframe of SixFigs 2 and 3 is drawn at 5 and 10 times HeightFactor.
double HeightMultiple(FigureMode kind, int picture) {
  if (kind != FigureMode::kSix) return 1;
  return picture == 2 ? 5 : picture == 3 ? 10 : 1;
}

PointReadout At(const Session& s, int i, int j, bool wire) {
  return {i,   j, s.GridX(static_cast<std::size_t>(i)), s.GridY(static_cast<std::size_t>(j)), s.ZData(i, j),
          wire};
}

// The grid place under (ux, uy) of a map: the picture's point turned back through the first two
// rows of the view matrix (and the one-figure layout's half size and lift).
std::optional<GridPlace> MapPlace(const Session& s, bool one_figure, double ux, double uy) {
  double sx = ux, sy = -uy;
  if (one_figure) {
    sx = 2 * ux;
    sy = 2 * (-uy + s.PlotMin / 2);
  }
  const double m11 = s.ViewM11, m12 = s.ViewM12, m21 = s.ViewM21, m22 = s.ViewM22;
  const double det = m11 * m22 - m12 * m21;
  if (!(std::fabs(det) > 1e-9)) return std::nullopt;  // a map seen edge-on shows no point
  return GridPlace{s.CenterX + (m22 * sx - m12 * sy) / det, s.CenterY + (-m21 * sx + m11 * sy) / det};
}

std::optional<PointReadout> MapReadout(const Session& s, bool one_figure, double ux, double uy) {
  const std::optional<GridPlace> place = MapPlace(s, one_figure, ux, uy);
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

std::optional<PointReadout> WireReadout(const Session& s, FigureMode kind, int picture, double ux, double uy,
                                        double reach, int hidden_line) {
  const bool one_figure = kind == FigureMode::kOne;
  const double factor = static_cast<double>(s.HeightFactor) * HeightMultiple(kind, picture);
  const double m11 = s.ViewM11, m12 = s.ViewM12, m21 = s.ViewM21, m22 = s.ViewM22, m23 = s.ViewM23;
  const double cx = s.CenterX, cy = s.CenterY, base_z = s.BaseZ, half_plot_min = s.PlotMin / 2;
  const int points_x = static_cast<int>(static_cast<double>(s.PointsX)), points_y = s.PointsY;
  // The visibility table of the last run belongs to the wireframe drawn last at HeightFactor's
  // multiple: the only one in one and two figures, the x10 one in six.
  const bool table = hidden_line == 1 &&
                     HeightMultiple(kind, picture) == (kind == FigureMode::kSix ? 10 : 1) &&
                     s.VisibilityTable.upper_i() >= static_cast<std::size_t>(points_x) &&
                     s.VisibilityTable.upper_j() >= static_cast<std::size_t>(points_y);
  double best = reach * reach;
  std::optional<PointReadout> found;
  for (int i = 1; i <= points_x; ++i) {
    const double dx = s.GridX(static_cast<std::size_t>(i)) - cx;
    for (int j = 1; j <= points_y; ++j) {
      if (table && s.VisibilityTable(i, j) != 1) continue;
      const double dy = s.GridY(static_cast<std::size_t>(j)) - cy;
      const double h = base_z + (s.ZData(i, j) - base_z) * factor;
      double px = m11 * dx + m12 * dy;
      double py = (m21 * dx + m22 * dy) + m23 * (h - base_z);
      if (one_figure) {
        px /= 2;
        py = half_plot_min + py / 2;
      }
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

std::optional<PointReadout> ReadoutAt(const Session& session, FigureMode kind, int picture, double ux,
                                      double uy, double reach, int hidden_line) {
  if (!HasGrid(session) || !std::isfinite(ux) || !std::isfinite(uy)) return std::nullopt;
  if (ShowsMap(kind, picture, uy)) return MapReadout(session, kind == FigureMode::kOne, ux, uy);
  return WireReadout(session, kind, picture, ux, uy, reach, hidden_line);
}

std::optional<GridPlace> MapPlaceAt(const Session& session, FigureMode kind, int picture, double ux,
                                    double uy) {
  if (!HasGrid(session) || !std::isfinite(ux) || !std::isfinite(uy)) return std::nullopt;
  if (!ShowsMap(kind, picture, uy)) return std::nullopt;
  return MapPlace(session, kind == FigureMode::kOne, ux, uy);
}

std::optional<GridPlace> MapUserPoint(const Session& s, FigureMode kind, int picture, double x, double y) {
  if (!HasGrid(s) || (kind == FigureMode::kTwo && picture != 2) ||
      (kind == FigureMode::kSix && picture < 4)) {
    return std::nullopt;
  }
  const double dx = x - s.CenterX, dy = y - s.CenterY;
  double sx = s.ViewM11 * dx + s.ViewM12 * dy, sy = s.ViewM21 * dx + s.ViewM22 * dy;
  if (kind == FigureMode::kOne) {
    sx /= 2;
    sy = sy / 2 - s.PlotMin / 2;
  }
  return GridPlace{sx, -sy};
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
                     Coordinate("x", r.x, x_axis) + ", " + Coordinate("y", r.y, y_axis) + "   value " +
                     Digits(r.value);
  if (s.DBTransformation == 1) {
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
