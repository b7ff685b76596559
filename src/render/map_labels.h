#pragma once
// The level labels along a map's contour lines: where they go, and how they are painted.

#include <QFont>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <vector>

#include "core/picture.h"
#include "core/picture_descriptions.h"
#include "render/map_lines.h"

class QPainter;

namespace qbem::ui {

// A level label: its text centred at `centre`, turned by `angle` degrees along the line (never
// upside down), covering `box`, all in surface coordinates.
struct LevelLabel {
  QPointF centre;
  double angle;
  QString text;
  QPolygonF box;
};
// Labels along the contour lines of the map: up to three per line, each where the line is nearly
// straight over the label's length, none overlapping another or leaving `bounds`.
std::vector<LevelLabel> levelLabels(const Picture& picture, const MapDescription& map,
                                    const QTransform& to_surface, const QRectF& bounds, const QFont& font,
                                    bool with_level_zero);
// The same along lines already joined on the surface.
std::vector<LevelLabel> placeLabels(const ContourLines& traced, const MapDescription& map,
                                    const QRectF& bounds, const QFont& font, bool with_level_zero);

// Paints `labels` in `font`, black on a white ground (a lighter one over the filled map).
void paintLevelLabels(QPainter& painter, const std::vector<LevelLabel>& labels, const QFont& font,
                      bool over_fill);

}  // namespace qbem::ui
