#pragma once
// The axes along two sides of a map's frame: ticks at round values, in grid points or in the
// physical units of the picture's scale, and a title along each side.

#include <QFont>
#include <QMarginsF>
#include <QString>
#include <QTransform>
#include <vector>

#include "core/picture_descriptions.h"

class QPainter;

namespace qbem::ui {

// A tick of an axis: its grid coordinate along the frame side, its value and text.
struct AxisTick {
  double grid;
  double value;
  QString text;
};
// Ticks at round values (1, 2 or 5 times a power of ten) over the grid coordinates 0..end, at most
// `most` of them: grid points, or origin + rate * grid in physical units.
std::vector<AxisTick> axisTicks(const MapAxis& axis, double end, int most);

// Paints the axes of `map` along the frame sides at grid x = 0 and y = 0, ticks and numbers
// outside the map; `grid_to_surface` maps the map's grid coordinates onto the surface.
void paintMapAxes(QPainter& painter, const MapDescription& map, const QTransform& grid_to_surface,
                  const QFont& font);

// The room the axes take beyond the map's sides on each side of a surface, their numbers and
// titles in `font`; `grid_to_surface` need only give the directions (any scale).
QMarginsF axesRoom(const MapDescription& map, const QTransform& grid_to_surface, const QFont& font);

}  // namespace qbem::ui
