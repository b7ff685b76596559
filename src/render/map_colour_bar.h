#pragma once
// The colour bar beside a map: the colours of its value range from the lowest to the highest, in
// bands of the map's levels exactly as the filled map paints them, with the levels marked, the
// two ends labelled with their values and a title (the quantity and its unit) along its side.

#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

#include "core/picture_descriptions.h"

class QPainter;

namespace qbem::ui {

// A tick of the colour bar: a level in the data unit and its text in the shown unit.
struct BarTick {
  double level;
  QString text;
};
// Every level of the map from lowest to highest, or every second, fifth, tenth ... level (the
// multiples of that many steps) when all of them would not fit `room` lines.
std::vector<BarTick> colourBarTicks(const MapDescription& map, int room);

// The title along the bar: "amplitude (fraction of maximum)", "real part (dB)" ...
QString colourBarTitle(const MapDescription& map);

// The width the bar takes with its numbers and its title in `font`, from the map's edge on.
double colourBarWidth(const MapDescription& map, const QFont& font);

// Where the colour bar of `map` goes on a surface whose map covers `map_box` within `target`:
// beside the map on the right, as tall as the map where there is room; empty when the map has no
// value range or the target no room.
QRectF colourBarRect(const MapDescription& map, const QRectF& map_box, const QRectF& target,
                     const QFont& font);

// Paints the colour bar of `map` into `bar` (from colourBarRect), its ticks, end values and title.
void paintColourBar(QPainter& painter, const MapDescription& map, const QRectF& bar, const QFont& font);

}  // namespace qbem::ui
