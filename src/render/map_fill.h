#pragma once
// The filled map: the field's value at every pixel of the map, in the colours of its levels.

#include <QImage>
#include <QRect>
#include <QTransform>

#include "core/map_description.h"

namespace qbem::ui {

// The bilinear value of the field at grid coordinates (x, y); NaN outside the sampled grid.
double fieldValue(const MapField& field, double x, double y);

// The filled map over `pixels` of a surface of `dpr` device pixels per pixel, transparent beyond
// the sampled grid; `to_grid` maps the surface onto the map's grid coordinates.
QImage filledMap(const MapDescription& map, const QTransform& to_grid, const QRect& pixels, qreal dpr);

}  // namespace qbem::ui
