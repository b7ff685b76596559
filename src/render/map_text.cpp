/*
 * Rounds steps up to 1, 2 or 5 times a power of ten, formats map levels in display units and sizes
 * the decorations' font.
 */
#include "render/map_text.h"

#include <algorithm>
#include <cmath>

#include "render/fonts.h"

namespace qbem::ui {

double niceStep(double raw) {
  if (!(raw > 0) || !std::isfinite(raw)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // The slack absorbs rounding error in the power; raw 0.03 tries 0.01 and 0.02, then gives
    // 0.05.
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

QString numberText(double value, double scale) {
  if (std::abs(value) < 1e-9 * std::max(1.0, std::abs(scale))) value = 0;  // no "-0" or 1e-17
  return QString::number(value, 'g', 6);
}

QString levelText(const MapDescription& map, double level) {
  return numberText(level * map.display_factor, map.step * map.display_factor);
}

QFont decorationFont(double picture_height) {
  // The font shrinks with the picture only down to the least size.
  return gothicFont(std::max(kLeastDecorationPoints, picture_height / kPixelsPerDecorationPoint));
}

}  // namespace qbem::ui
