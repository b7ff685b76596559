#pragma once
// The colour maps of the view options: viridis, perceptually uniform from dark blue to yellow, for
// the magnitudes (amplitude, intensity, dB), and a cool-to-warm diverging map, blue below 0 and
// red above, for the signed real and imaginary parts; a cyclic hue wheel for the phase angle,
// whose ends (-180 and 180 degrees) meet in one colour. Each is a table of 17 colours sampled at
// equal steps and interpolated linearly in RGB, close enough to the full maps that no step shows.

#include <iosfwd>

#include "core/picture.h"
#include "core/picture_descriptions.h"

namespace qbem::ui {

enum class ColourMapKind { kViridis, kDiverging, kCyclic };
std::ostream& operator<<(std::ostream& os, ColourMapKind kind);

// The colour at t in [0, 1] (clamped; not a number gives the middle).
Rgb colourAt(ColourMapKind kind, double t);

// The map's values to colours: viridis over the values' range, the diverging map with 0 in its
// middle and the larger of the two extremes at its end, or the hue wheel over -180..180 degrees.
// Values are in the data unit of the field.
class MapColours {
 public:
  explicit MapColours(const MapDescription& map);
  double position(double value) const;  // t of `value`
  Rgb colour(double value) const { return colourAt(kind_, position(value)); }
  ColourMapKind kind() const { return kind_; }

 private:
  ColourMapKind kind_;
  double lo_, hi_;
};

// `colour` as a line on white shows it: darkened, hue kept, just enough that its contrast against
// white is at least kLineContrast (the ratio of the relative luminances plus 0.05, as for text).
// The pale ends of the maps (viridis' yellow, the diverging map's grey middle) would otherwise all
// but vanish as thin lines; the filled map and the colour bar keep the colours themselves.
inline constexpr double kLineContrast = 3;
Rgb onWhite(Rgb colour);

// `colour` moved towards white by `amount` (0 keeps it, 1 gives white): the filled map's tint,
// light enough that the lines in the full colours stay visible on it.
Rgb tint(Rgb colour, double amount);

}  // namespace qbem::ui
