#include "overview/map_description.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/number.h"
#include "core/picture_placement.h"

namespace qbem {
namespace {

// The lowest and highest level of both passes that lies in [lowest value, highest value): a level
// equal to the highest value crosses no cell, since a corner on a level counts as below it. The
// passes count from LevelTop and LevelBottom as DrawContours does; only the indices that can reach
// the data are visited, which CheckContourStep has already bounded.
void FindLevels(const SampledField& s, double step, MapDescription& map) {
  map.lowest_level = std::numeric_limits<double>::infinity();
  map.highest_level = -std::numeric_limits<double>::infinity();
  const double lo = map.value_min, hi = map.value_max;
  if (!(step != 0 && std::isfinite(step) && lo < hi)) return;
  const auto take = [&](double level) {
    if (level >= lo && level < hi) {
      map.lowest_level = std::min(map.lowest_level, level);
      map.highest_level = std::max(map.highest_level, level);
    }
  };
  const double far = std::floor(std::max(std::abs(lo), std::abs(hi)) / std::abs(step)) + 1;
  const double top = std::min(std::floor(s.LevelTop), far);
  for (double m = 0; m <= top; ++m) take(m * step);
  const double bottom = std::min(std::floor(-s.LevelBottom - 1), far);
  for (double n = 1; n <= bottom; ++n) take(-n * step);
}

MapAxis Axis(const std::string& rate_text, const std::string& origin_text, const std::string& legend) {
  MapAxis axis;
  const double rate = TextToNumber(rate_text);
  const double origin = TextToNumber(origin_text);
  axis.physical = rate != 0 && std::isfinite(rate) && std::isfinite(origin);
  if (axis.physical) {
    axis.rate = rate;
    axis.origin = origin;
  }
  axis.title = legend;
  return axis;
}

// The quantity ReadFieldData derived, tested in its order: Intensity, Amplitude, Real, Imaginary.
bool SignedQuantity(const Controls& c) {
  if (c.Option6 || c.Option3) return false;
  return c.Option4 || c.Option5;
}

// The levels at `step`, the values' range, the shown unit and the colour map's kind.
void DescribeLevels(const SessionSettings& settings, const SampledField& sampled, const Controls& controls,
                    const MapField* field, double step, MapDescription& map) {
  map.step = step;
  // The extremes of the sampled values themselves, found once per run for all its maps.
  map.value_min = field ? field->z_min : std::numeric_limits<double>::infinity();
  map.value_max = field ? field->z_max : -std::numeric_limits<double>::infinity();
  FindLevels(sampled, map.step, map);

  if (sampled.PhaseAngle) {
    map.display_factor = 1;
    map.unit = "degrees";
    map.quantity = "phase angle";
    map.cyclic = true;
    return;
  }
  const bool db = settings.DBTransformation == 1;
  const bool normalised = settings.Normalization == 1;
  map.display_factor = db && normalised ? std::abs(static_cast<double>(settings.LowerCutoff)) : 1.0;
  map.unit = db ? "dB" : normalised ? "fraction of maximum" : "a.u.";
  map.quantity = controls.Option6   ? "intensity"
                 : controls.Option3 ? "amplitude"
                 : controls.Option4 ? "real part"
                 : controls.Option5 ? "imaginary part"
                                    : "";
  map.diverging = SignedQuantity(controls) && !db;
}

}  // namespace

std::shared_ptr<const MapField> ShareMapField(const Session& session) {
  auto field = std::make_shared<MapField>();
  field->points_x = static_cast<int>(RoundHalfEven(session.PointsX));
  field->points_y = session.PointsY;
  field->step_x = session.StepX;
  field->step_y = session.StepY;
  field->z = session.ZData;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  if (field->z.allocated()) {
    for (int i = 1; i <= field->points_x; ++i) {
      for (int j = 1; j <= field->points_y; ++j) {
        const double z = field->z(i, j);
        if (z < lo) lo = z;
        if (z > hi) hi = z;
      }
    }
  }
  field->z_min = lo;
  field->z_max = hi;
  return field;
}

void DescribeMap(const SessionSettings& settings, const SampledField& sampled, const ViewTransform& view,
                 const ContourPass& pass, const Controls& controls, std::shared_ptr<const MapField> field,
                 Picture& picture, std::size_t first_segment, std::vector<ContourPiece> pieces) {
  const SampledField& s = sampled;
  auto map = std::make_shared<MapDescription>();

  // The layout's placement of a grid point: (SX, SY) about the centre, halved and lifted in the
  // one-figure layout, then y negated for the picture.
  const PicturePlacement placement = PicturePlacement::OfMap(pass.mode, s.PlotMin);
  const double k = placement.scale();
  const double lift = placement.lift;
  const double m11 = view.m11, m12 = view.m12, m21 = view.m21, m22 = view.m22;
  const double cx = view.center_x, cy = view.center_y;
  map->to_picture = {k * m11,  k * m12,  -k * (m11 * cx + m12 * cy),
                     -k * m21, -k * m22, k * (m21 * cx + m22 * cy) - lift};
  map->end_x = s.EndX;
  map->end_y = s.EndY;
  DescribeLevels(settings, s, controls, field.get(), pass.step, *map);
  map->first_segment = first_segment;
  map->end_segment = picture.lines().size();
  map->pieces = std::move(pieces);
  map->x_axis = Axis(controls.txtReducedRateX, controls.txtRealValueX, controls.txtLegendX);
  map->y_axis = Axis(controls.txtReducedRateY, controls.txtRealValueY, controls.txtLegendY);
  map->field = std::move(field);
  picture.DescribeMap(std::move(map));
}

void DescribeWireframe(const SessionSettings& settings, const SampledField& sampled, const Controls& controls,
                       std::shared_ptr<const MapField> field, double step, Picture& picture, uint32_t grid,
                       std::size_t first_line, std::vector<float> line_heights,
                       std::vector<uint32_t> piece_lines) {
  auto wireframe = std::make_shared<WireframeDescription>();
  DescribeLevels(settings, sampled, controls, field.get(), step, wireframe->levels);
  wireframe->levels.field = std::move(field);
  wireframe->grid = grid;
  wireframe->first_line = first_line;
  wireframe->end_line = first_line + line_heights.size();
  wireframe->line_heights = std::move(line_heights);
  wireframe->piece_lines = std::move(piece_lines);
  picture.DescribeWireframe(std::move(wireframe));
}

}  // namespace qbem
