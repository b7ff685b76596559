#pragma once
// The filled map: the field's value at every pixel of the map, in full-strength bands between its
// contour levels, the colour of a band being the colour map's at the band's middle (or at the
// middle of the part of it the values reach). The colour bar paints the same bands, so a colour of
// the map is found on the bar. A map with more bands than a picture can show (a tiny interval)
// is shaded continuously instead.

#include <QImage>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/picture.h"
#include "core/picture_descriptions.h"

namespace qbem::ui {

// The bands of a map's values between its levels.
class MapBands {
 public:
  explicit MapBands(const MapDescription& map);
  // Whether the values fall into bands (else they are shaded continuously).
  bool banded() const { return !colours_.empty(); }
  // The colour of `value` (in the data unit): its band's, or the colour map's at the value.
  Rgb colour(double value) const;
  // Calls f(from, to, colour) for each band over the value range, lowest first; a continuous map
  // gives many thin bands.
  void forEachBand(const std::function<void(double, double, Rgb)>& f) const;

 private:
  const MapDescription& map_;
  double step_ = 0;
  int64_t first_ = 0;         // the band of the lowest value: [first_ step, (first_ + 1) step)
  std::vector<Rgb> colours_;  // from first_ up; empty when continuous
};

// The bilinear value of the field at grid coordinates (x, y); NaN outside the sampled grid.
double fieldValue(const MapField& field, double x, double y);

// The filled map over `pixels` of a surface of `dpr` device pixels per pixel, transparent beyond
// the sampled grid; `to_grid` maps the surface onto the map's grid coordinates.
QImage filledMap(const MapDescription& map, const QTransform& to_grid, const QRect& pixels, qreal dpr);

}  // namespace qbem::ui
