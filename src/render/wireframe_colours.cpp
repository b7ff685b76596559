#include "render/wireframe_colours.h"

#include <algorithm>

#include "render/colour_map.h"

namespace qbem::ui {
namespace {

// Steps over the field's range when there are no levels to follow.
constexpr int kStepsWithoutLevels = 64;

// Whether the description fits the display list it came with: its point grid holds a point for
// every sampled grid point, and its clipped pieces are lines of the picture.
bool fits(const Picture& picture, const WireframeDescription& wire) {
  const MapField* field = wire.levels.field.get();
  if (field == nullptr || !field->z.allocated() || field->points_x < 1 || field->points_y < 1) return false;
  if (field->z.upper_i() < std::size_t(field->points_x) ||
      field->z.upper_j() < std::size_t(field->points_y)) {
    return false;
  }
  if (wire.grid >= picture.point_grid_count()) return false;
  if (picture.point_grid(wire.grid).size() != std::size_t(field->points_x) * std::size_t(field->points_y))
    return false;
  return wire.end_line == wire.first_line + wire.line_heights.size() &&
         wire.end_line <= picture.lines().size();
}

}  // namespace

WireframeColours::WireframeColours(const Picture& picture, const ViewOptions& options) {
  const WireframeDescription* wire = picture.wireframe();
  if (!options.colour_by_level || wire == nullptr || !fits(picture, *wire)) return;
  const MapDescription& levels = wire->levels;
  const MapColours colours(levels);
  const double step = levels.step;
  double first = 0, count = 0;  // the steps: origin_ + k / per_step_ for k = 0 .. count - 1
  if (step > 0 && std::isfinite(step) && levels.lowest_level <= levels.highest_level) {
    first = std::round(levels.lowest_level / step);
    count = std::round(levels.highest_level / step) - first + 1;
    origin_ = 0;
    per_step_ = 1 / step;
  } else if (levels.value_min < levels.value_max && std::isfinite(levels.value_max - levels.value_min)) {
    count = kStepsWithoutLevels;
    origin_ = levels.value_min;
    per_step_ = kStepsWithoutLevels / (levels.value_max - levels.value_min);
  } else {
    count = 1;  // a flat field: one colour, the map's middle
    origin_ = levels.value_min;
  }
  if (!(count >= 1 && count <= 1 << 20)) return;
  // The slots count from the lowest step: origin_ moves there.
  origin_ += first / per_step_;
  colours_.reserve(static_cast<std::size_t>(count) + 1);
  for (double k = 0; k < count; ++k) colours_.push_back(onWhite(colours.colour(origin_ + k / per_step_)));
  colours_.push_back(kWireframeColour);
  last_ = colours_.size() - 2;
  grid_ = wire->grid;
  points_y_ = static_cast<uint32_t>(levels.field->points_y);
  z_ = levels.field->z.data();
  z_stride_ = levels.field->z.stride();
  first_line_ = wire->first_line;
  line_count_ = wire->line_heights.size();
  line_heights_ = wire->line_heights.data();
}

}  // namespace qbem::ui
