#include "render/map_fill_paths.h"

#include <cmath>
#include <cstdint>

#include "render/map_fill.h"

namespace qbem::ui {
namespace {

// Cells times bands looked at, at most: beyond, the image of the map is quicker and smaller.
constexpr double kMostCellBands = 4e7;

// Corners of a cell counter-clockwise from (i, j): (i, j), (i+1, j), (i+1, j+1), (i, j+1); edge n
// runs from corner n to corner n + 1 (mod 4), as the contour stage numbers them from 1.
struct Cell {
  QPointF p[4];
  double z[4];

  // Where `level` crosses edge n, linear along it.
  QPointF crossing(int n, double level) const {
    const int m = (n + 1) % 4;
    const double t = (level - z[n]) / (z[m] - z[n]);
    return p[n] + t * (p[m] - p[n]);
  }
};

double squared(QPointF d) {
  return d.x() * d.x() + d.y() * d.y();
}

class PathOut {
 public:
  explicit PathOut(QPainterPath& path) : path_(path) {}
  std::size_t points() const { return points_; }

  void polygon(const QPointF* p, int n) {
    path_.moveTo(p[0]);
    for (int k = 1; k < n; ++k) path_.lineTo(p[k]);
    path_.closeSubpath();
    points_ += static_cast<std::size_t>(n);
  }
  // The cells [x1, x2] x [y1, y2] of a column whole.
  void rectangle(double x1, double y1, double x2, double y2) {
    const QPointF p[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    polygon(p, 4);
  }
  // The part of `cell` above `level`, `above` holding bit n for each corner n above it (neither
  // none nor all).
  void cellPart(const Cell& cell, unsigned above, double level) {
    if (above == 0b0101 || above == 0b1010) {
      // A saddle: the stage pairs the crossing on edge 0 with the nearer of those on edges 1 and
      // 3, ties with edge 1. Pairing it with edge 1 cuts off corner 1 (and corner 3 with the other
      // pair), which leaves corners 0 and 2 joined across the cell; with edge 3, corners 1 and 3.
      const QPointF e[4] = {cell.crossing(0, level), cell.crossing(1, level), cell.crossing(2, level),
                            cell.crossing(3, level)};
      const unsigned joined = squared(e[0] - e[1]) > squared(e[0] - e[3]) ? 0b1010u : 0b0101u;
      if (above != joined) {
        // Two corners cut off: a triangle at each.
        for (int n = 0; n < 4; ++n) {
          if (!(above & (1u << n))) continue;
          const QPointF corner[3] = {e[(n + 3) % 4], cell.p[n], e[n]};
          polygon(corner, 3);
        }
        return;
      }
    }
    // Around the cell: the corners above, and a crossing wherever an edge goes from above to
    // below or back.
    QPointF out[8];
    int n_out = 0;
    for (int n = 0; n < 4; ++n) {
      const bool here = above & (1u << n), next = above & (1u << ((n + 1) % 4));
      if (here) out[n_out++] = cell.p[n];
      if (here != next) out[n_out++] = cell.crossing(n, level);
    }
    polygon(out, n_out);
  }

 private:
  QPainterPath& path_;
  std::size_t points_ = 0;
};

}  // namespace

std::optional<std::vector<BandPath>> filledMapPaths(const MapDescription& map, std::size_t most_points) {
  if (!map.field) return std::vector<BandPath>{};
  // The phase angle's cells across its cut at +-180 degrees are filled with the angle there, as the
  // image of the map fills them: paths of "above the level" over the plain corner values would
  // stripe such a cell with every band in between.
  if (map.cyclic) return std::nullopt;
  const MapBands bands(map);
  if (!bands.banded()) return std::nullopt;
  const MapField& field = *map.field;
  const int nx = field.points_x, ny = field.points_y;
  if (nx < 2 || ny < 2 || !field.z.allocated()) return std::vector<BandPath>{};
  const double step = std::abs(map.step);
  const auto first = static_cast<int64_t>(std::floor(map.value_min / step));
  const auto last = static_cast<int64_t>(std::floor(map.value_max / step));
  const double cell_bands = static_cast<double>(nx - 1) * (ny - 1) * static_cast<double>(last - first + 1);
  if (!(cell_bands <= kMostCellBands)) return std::nullopt;

  const double sx = field.step_x, sy = field.step_y;
  const auto z = [&](int i, int j) {  // sample (i, j) from 0, at (i sx, j sy)
    return field.z(static_cast<std::size_t>(i) + 1, static_cast<std::size_t>(j) + 1);
  };
  std::vector<BandPath> paths;
  std::size_t points = 0;
  for (int64_t b = first; b <= last; ++b) {
    BandPath& band = paths.emplace_back();
    band.colour = bands.colour((static_cast<double>(b) + 0.5) * step);
    band.path.setFillRule(Qt::WindingFill);
    PathOut out(band.path);
    const double level = static_cast<double>(b) * step;
    const bool whole = b == first;  // the lowest band is painted over the whole grid
    for (int i = 0; i + 1 < nx; ++i) {
      const double x1 = i * sx, x2 = (i + 1) * sx;
      int run_from = -1;  // the first cell of the run above the level, if one is open
      for (int j = 0; j + 1 < ny; ++j) {
        const Cell cell{{{x1, j * sy}, {x2, j * sy}, {x2, (j + 1) * sy}, {x1, (j + 1) * sy}},
                        {z(i, j), z(i + 1, j), z(i + 1, j + 1), z(i, j + 1)}};
        unsigned above = 0;
        bool finite = true;
        for (int n = 0; n < 4; ++n) {
          finite = finite && std::isfinite(cell.z[n]);
          if (whole || cell.z[n] > level) above |= 1u << n;
        }
        if (finite && above == 0b1111) {
          if (run_from < 0) run_from = j;
          continue;
        }
        if (run_from >= 0) out.rectangle(x1, run_from * sy, x2, j * sy);
        run_from = -1;
        if (finite && above != 0) out.cellPart(cell, above, level);
      }
      if (run_from >= 0) out.rectangle(x1, run_from * sy, x2, (ny - 1) * sy);
      if (points + out.points() > most_points) return std::nullopt;
    }
    points += out.points();
  }
  return paths;
}

}  // namespace qbem::ui
