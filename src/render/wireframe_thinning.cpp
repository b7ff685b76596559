/*
 * Measures in the constructor how far apart neighbouring points of the wireframe's grid lie in
 * pixels, and turns the median of each direction into a step. keepsRun and keepsLine then reduce a
 * run or a clipped piece to a 1-based column or row number and leave the decision to keepsColumn
 * and keepsRow. An early return in the constructor leaves both steps at 1, so everything is
 * painted. The object holds a pointer to the picture's wireframe description, which must outlive
 * it.
 */
#include "render/wireframe_thinning.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qbem::ui {
namespace {

constexpr int kSamplesPerSide = 9;  // 81 points of the grid measure its spacing

// Reorders `values`; an even count gives the upper of the two middle ones.
double Median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

int StepFor(double spacing) {
  if (!(spacing > 0) || !std::isfinite(spacing)) return 1;
  // Spacing 0.7 gives ceil(4.29) = 5, and 3 pixels or more give 1. The 1e-9 keeps rounding error
  // from adding a step to a whole quotient, and the upper clamp keeps the cast within int.
  const double step = std::ceil(WireframeThinning::kMinSpacing / spacing - 1e-9);
  return static_cast<int>(std::clamp(step, 1.0, 1e6));
}

}  // namespace

WireframeThinning::WireframeThinning(const Picture& picture, const PictureMapping& mapping,
                                     const ViewOptions& options) {
  if (!options.thin_wireframes) return;
  const WireframeDescription* wireframe = picture.wireframe();
  if (wireframe == nullptr || wireframe->levels.field == nullptr) return;
  const MapField& field = *wireframe->levels.field;
  if (field.points_x < 3 || field.points_y < 3 || wireframe->grid >= picture.point_grid_count()) return;
  const std::vector<PicturePoint>& points = picture.point_grid(wireframe->grid);
  const auto px = static_cast<uint32_t>(field.points_x), py = static_cast<uint32_t>(field.points_y);
  if (points.size() != std::size_t(px) * py) return;

  const auto at = [&](uint32_t i, uint32_t j) { return points[std::size_t(i - 1) * py + (j - 1)]; };
  const auto pixels = [&](PicturePoint a, PicturePoint b) {
    return std::hypot((double(b.x) - a.x) * mapping.kx, (double(b.y) - a.y) * mapping.ky);
  };
  std::vector<double> along_row, along_column;
  for (int si = 0; si < kSamplesPerSide; ++si) {
    for (int sj = 0; sj < kSamplesPerSide; ++sj) {
      // Samples sit at the middle of each ninth, and i is at most px - 2, so i + 1 stays on the
      // grid: px = 200 gives 12, 34, ... 188.
      const auto i = static_cast<uint32_t>(1 + (px - 2) * (si + 0.5) / kSamplesPerSide);
      const auto j = static_cast<uint32_t>(1 + (py - 2) * (sj + 0.5) / kSamplesPerSide);
      along_row.push_back(pixels(at(i, j), at(i + 1, j)));
      along_column.push_back(pixels(at(i, j), at(i, j + 1)));
    }
  }
  wireframe_ = wireframe;
  points_x_ = px;
  points_y_ = py;
  column_step_ = StepFor(Median(along_row));
  row_step_ = StepFor(Median(along_column));
}

bool WireframeThinning::keepsColumn(uint32_t i) const {
  // With 200 columns and step 6 this keeps 1, 7, ... 199 and also 200, so the last gap can be
  // narrower than the others.
  return i == points_x_ || (i - 1) % static_cast<uint32_t>(column_step_) == 0;
}

bool WireframeThinning::keepsRow(uint32_t j) const {
  return j == points_y_ || (j - 1) % static_cast<uint32_t>(row_step_) == 0;
}

bool WireframeThinning::keepsRun(const GridRun& run) const {
  if (!active() || run.grid != wireframe_->grid) return true;
  // Point (i, j) is point (i - 1) PointsY + (j - 1) of the grid: a run along a column steps by 1,
  // a run along a row by PointsY.
  if (run.stride == 1) return keepsColumn(run.first / points_y_ + 1);
  if (run.stride == points_y_) return keepsRow(run.first % points_y_ + 1);
  return true;
}

bool WireframeThinning::keepsLine(std::size_t index) const {
  if (!active() || index < wireframe_->first_line || index >= wireframe_->end_line) return true;
  const std::size_t piece = index - wireframe_->first_line;
  if (piece >= wireframe_->piece_lines.size()) return true;
  const uint32_t line = wireframe_->piece_lines[piece];
  return line < points_x_ ? keepsColumn(line + 1) : keepsRow(line - points_x_ + 1);
}

}  // namespace qbem::ui
