#pragma once
// WireframeThinning: which grid lines of a dense wireframe are painted with the view option "Thin
// Dense Wireframes". From about 150 points up the lines of a wireframe in its window lie closer
// than a pixel and fill the surface solid; painting every k-th line in each direction, k the least
// that keeps neighbouring painted lines at least kMinSpacing pixels apart at the picture's size and
// zoom, lets its shape be read again. Zooming in brings the lines back.
//
// A display decision only: the picture keeps every line (the exports, the readout and Hidden Line,
// which is decided on the full grid, use them all), and with the option off every line is painted.
// The spacing is measured on the picture's point grid as mapped onto the surface: the median
// distance between neighbouring grid points along a row (the spacing of the column lines) and
// along a column (that of the row lines), over a sample of points spread across the grid. The
// first and last line of each direction are always painted, so the outline stays whole.

#include <cstddef>
#include <cstdint>

#include "core/picture.h"
#include "render/picture_mapping.h"
#include "render/view_options.h"

namespace qbem::ui {

class WireframeThinning {
 public:
  static constexpr double kMinSpacing = 3;  // pixels between neighbouring painted lines

  WireframeThinning() = default;  // paints every line
  WireframeThinning(const Picture& picture, const PictureMapping& mapping, const ViewOptions& options);

  bool active() const { return column_step_ > 1 || row_step_ > 1; }
  // Every column_step-th column line (along j) and row_step-th row line (along i) is painted.
  int columnStep() const { return column_step_; }
  int rowStep() const { return row_step_; }
  // Whether a run of the picture's wireframe, or line `index` of the picture (a piece that Hidden
  // Line clipped), lies on a painted grid line. Anything not of the wireframe is painted.
  bool keepsRun(const GridRun& run) const;
  bool keepsLine(std::size_t index) const;

 private:
  bool keepsColumn(uint32_t i) const;  // 1-based
  bool keepsRow(uint32_t j) const;

  const WireframeDescription* wireframe_ = nullptr;
  uint32_t points_x_ = 0, points_y_ = 0;
  int column_step_ = 1, row_step_ = 1;
};

}  // namespace qbem::ui
