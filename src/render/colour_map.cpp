#include "render/colour_map.h"

#include <algorithm>
#include <cmath>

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

uint8_t mix(uint8_t a, uint8_t b, double f) {
  return static_cast<uint8_t>(std::lround(a + (b - a) * f));
}

}  // namespace

Rgb colourAt(ColourMapKind kind, double t) {
  if (std::isnan(t)) t = 0.5;
  t = std::clamp(t, 0.0, 1.0);
  const Rgb* table = kind == ColourMapKind::kViridis ? kViridis : kCoolWarm;
  const double x = t * (kSamples - 1);
  const int k = std::min(static_cast<int>(x), kSamples - 2);
  const double f = x - k;
  const Rgb a = table[k], b = table[k + 1];
  return {mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f)};
}

MapColours::MapColours(const MapDescription& map)
    : kind_(map.diverging ? ColourMapKind::kDiverging : ColourMapKind::kViridis),
      lo_(map.value_min),
      hi_(map.value_max) {
  if (kind_ == ColourMapKind::kDiverging) {
    const double reach = std::max(std::abs(lo_), std::abs(hi_));
    lo_ = -reach;
    hi_ = reach;
  }
}

double MapColours::position(double value) const {
  if (!(hi_ > lo_)) return 0.5;
  return (value - lo_) / (hi_ - lo_);
}

Rgb tint(Rgb colour, double amount) {
  return {mix(colour.r, 255, amount), mix(colour.g, 255, amount), mix(colour.b, 255, amount)};
}

}  // namespace qbem::ui
