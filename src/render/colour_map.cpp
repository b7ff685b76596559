#include "render/colour_map.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "core/phase.h"

namespace qbem::ui {
namespace {

constexpr int kSamples = 17;

constexpr Rgb kViridis[kSamples] = {
    {68, 1, 84},    {72, 24, 106},  {71, 45, 123},  {66, 64, 134},  {59, 82, 139},  {51, 99, 141},
    {44, 114, 142}, {38, 130, 142}, {33, 145, 140}, {31, 160, 136}, {40, 174, 128}, {63, 188, 115},
    {94, 201, 98},  {132, 212, 75}, {173, 220, 48}, {216, 226, 25}, {253, 231, 37},
};

constexpr Rgb kCoolWarm[kSamples] = {
    {59, 76, 192},   {77, 104, 215},  {98, 130, 234},  {119, 154, 247}, {141, 176, 254}, {163, 194, 255},
    {184, 208, 249}, {204, 217, 238}, {221, 221, 221}, {236, 211, 197}, {245, 196, 173}, {247, 177, 148},
    {244, 154, 123}, {236, 127, 99},  {222, 96, 77},   {203, 62, 56},   {180, 4, 38},
};

// A hue wheel of even saturation and value, its last colour its first, for the phase angle: -180
// and 180 degrees are the same phase and get the same colour.
constexpr Rgb kHueWheel[kSamples] = {
    {224, 67, 67},  {224, 126, 67}, {224, 185, 67}, {205, 224, 67}, {146, 224, 67}, {87, 224, 67},
    {67, 224, 107}, {67, 224, 165}, {67, 224, 224}, {67, 165, 224}, {67, 107, 224}, {87, 67, 224},
    {146, 67, 224}, {205, 67, 224}, {224, 67, 185}, {224, 67, 126}, {224, 67, 67},
};

const Rgb* tableOf(ColourMapKind kind) {
  switch (kind) {
    case ColourMapKind::kViridis:
      return kViridis;
    case ColourMapKind::kDiverging:
      return kCoolWarm;
    case ColourMapKind::kCyclic:
      return kHueWheel;
  }
  return kViridis;
}

uint8_t mix(uint8_t a, uint8_t b, double f) {
  return static_cast<uint8_t>(std::lround(a + (b - a) * f));
}

}  // namespace

std::ostream& operator<<(std::ostream& os, ColourMapKind kind) {
  switch (kind) {
    case ColourMapKind::kViridis:
      return os << "viridis";
    case ColourMapKind::kDiverging:
      return os << "diverging";
    case ColourMapKind::kCyclic:
      return os << "cyclic";
  }
  return os << "ColourMapKind(" << static_cast<int>(kind) << ")";
}

Rgb colourAt(ColourMapKind kind, double t) {
  if (std::isnan(t)) t = 0.5;
  t = std::clamp(t, 0.0, 1.0);
  const Rgb* table = tableOf(kind);
  const double x = t * (kSamples - 1);
  const int k = std::min(static_cast<int>(x), kSamples - 2);
  const double f = x - k;
  const Rgb a = table[k], b = table[k + 1];
  return {mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f)};
}

MapColours::MapColours(const MapDescription& map)
    : kind_(map.cyclic      ? ColourMapKind::kCyclic
            : map.diverging ? ColourMapKind::kDiverging
                            : ColourMapKind::kViridis),
      lo_(map.value_min),
      hi_(map.value_max) {
  if (kind_ == ColourMapKind::kCyclic) {
    // The whole turn, whatever part of it the data reach, so that a phase has one colour.
    lo_ = -kHalfCycleDegrees;
    hi_ = kHalfCycleDegrees;
  } else if (kind_ == ColourMapKind::kDiverging) {
    const double reach = std::max(std::abs(lo_), std::abs(hi_));
    lo_ = -reach;
    hi_ = reach;
  }
}

double MapColours::position(double value) const {
  if (!(hi_ > lo_)) return 0.5;
  return (value - lo_) / (hi_ - lo_);
}

namespace {

double linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

}  // namespace

Rgb onWhite(Rgb colour) {
  // Contrast against white: 1.05 / (L + 0.05) >= kLineContrast, that is L <= 1.05 / k - 0.05.
  constexpr double kMostLuminance = 1.05 / kLineContrast - 0.05;
  if (luminance(colour) <= kMostLuminance) return colour;
  // Scaling every channel by f scales the luminance by about f^2.2; halve the range of f until the
  // colour is just dark enough.
  double low = 0, high = 1;
  for (int n = 0; n < 20; ++n) {
    const double f = (low + high) / 2;
    const Rgb c{mix(0, colour.r, f), mix(0, colour.g, f), mix(0, colour.b, f)};
    (luminance(c) <= kMostLuminance ? low : high) = f;
  }
  return {mix(0, colour.r, low), mix(0, colour.g, low), mix(0, colour.b, low)};
}

Rgb tint(Rgb colour, double amount) {
  return {mix(colour.r, 255, amount), mix(colour.g, 255, amount), mix(colour.b, 255, amount)};
}

}  // namespace qbem::ui
