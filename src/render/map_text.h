#pragma once
// The texts of a map's decorations: levels and axis values as numbers, the round steps between
// them, and the font they are written in.

#include <QFont>
#include <QString>

#include "core/picture_descriptions.h"

namespace qbem::ui {

// 1, 2 or 5 times a power of ten, at least `raw`.
double niceStep(double raw);

// `value` in six significant digits, "." as the decimal point; a value within a billionth of
// `scale` of zero is written "0" (no "-0" or 1e-17).
QString numberText(double value, double scale);

// The level as text in the shown unit: six significant digits, "." as the decimal point.
QString levelText(const MapDescription& map, double level);

// The font of the numbers and labels: kLeastDecorationPoints, the size of the native pictures, or
// more in a taller picture (a point for every kPixelsPerDecorationPoint pixels of its height), so
// the text keeps its share of a big picture as it does in a printed plot.
inline constexpr double kLeastDecorationPoints = 7;
inline constexpr double kPixelsPerDecorationPoint = 70;
QFont decorationFont(double picture_height = 0);

}  // namespace qbem::ui
