#pragma once
// The wireframe coloured by height, under the view option colour by level: each segment in the
// colour the run's map gives the level step its height falls in (the level at or below it, as the
// contour line of that level is coloured), so the wireframe reads against the map's colour bar.
// A segment drawn whole takes the height at its middle, the mean of its two grid points' heights;
// a piece that Hidden Line clipped takes the height the wireframe stage found at its middle along
// its grid line (core/picture_descriptions.h). Without levels (no map at the run's interval) the
// heights are cut into equal steps over the field's range instead.
//
// A run of a grid line is painted as the stretches of one colour it falls into, each still a
// polyline, so the pixels of a stretch are those of the same segments in one colour.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "core/picture_descriptions.h"
#include "render/view_options.h"

namespace qbem::ui {

class WireframeColours {
 public:
  WireframeColours() = default;  // colours nothing
  // Colours the wireframe of `picture` when the options colour by level and it has a description
  // that fits its display list; else nothing.
  WireframeColours(const Picture& picture, const ViewOptions& options);

  bool active() const { return !colours_.empty(); }
  // Whether line `index` of the display list is a clipped piece of the wireframe.
  bool coloursLine(std::size_t index) const { return index - first_line_ < line_count_; }
  Rgb lineColour(std::size_t index) const { return colours_[slot(line_heights_[index - first_line_])]; }
  // The colour of a segment at `height` (data unit).
  Rgb heightColour(double height) const { return colours_[slot(height)]; }

  // Calls f(from, count, colour) for the stretches of one colour of the segments first .. first +
  // count of `run`, in order; a run of another point grid is one stretch in its own colour.
  template <typename F>
  void forEachStretch(const GridRun& run, uint32_t first, uint32_t count, F&& f) const {
    if (count == 0) return;
    if (run.grid != grid_ || !(run.stride == 1 || run.stride == points_y_)) {
      f(first, count, run.colour);
      return;
    }
    const std::size_t point = run.first + std::size_t(first) * run.stride;
    const double* z = z_ + (point / points_y_ + 1) * z_stride_ + point % points_y_ + 1;
    const std::size_t dz = run.stride == points_y_ ? z_stride_ : 1;  // along i, else along j
    uint32_t start = first;
    std::size_t current = slot(0.5 * (z[0] + z[dz]));
    for (uint32_t n = 1; n < count; ++n) {
      z += dz;
      const std::size_t next = slot(0.5 * (z[0] + z[dz]));
      if (next != current) {
        f(start, first + n - start, colours_[current]);
        start = first + n;
        current = next;
      }
    }
    f(start, first + count - start, colours_[current]);
  }

 private:
  // The colour slot of a height: the steps from the lowest to the highest, held to them; the
  // wireframe's own colour for a height that is not a number.
  std::size_t slot(double height) const {
    const double q = std::floor((height - origin_) * per_step_);
    if (q >= 0) return q < double(last_) ? static_cast<std::size_t>(q) : last_;
    return q < 0 ? 0 : last_ + 1;
  }

  std::vector<Rgb> colours_;  // one per step, then the wireframe's own
  std::size_t last_ = 0;      // the highest step's slot
  double origin_ = 0, per_step_ = 1;
  uint32_t grid_ = 0, points_y_ = 1;
  const double* z_ = nullptr;  // the field's heights, point (i, j) at i z_stride_ + j
  std::size_t z_stride_ = 0;
  std::size_t first_line_ = 0, line_count_ = 0;
  const float* line_heights_ = nullptr;  // of the picture's description, which outlives a paint
};

}  // namespace qbem::ui
