#pragma once
// Where a figure mode's layout puts a projected point (SX, SY), y upward, in its picture and in the
// XY data file. The two- and six-figure layouts take it as it is. In the one-figure layout the map
// and the wireframe share the single picture: both at half size, the map lifted by -HalfPlotMin
// into the upper half and the wireframe by HalfPlotMin into the lower half (HalfPlotMin =
// PlotMin / 2, which is negative). The picture draws a placed point at (x, -y).
//
// The view transform (core/view_transform.h) gives (SX, SY); this gives its place. The wireframe,
// the contour map, the map's description and the readout all place points here, so the picture,
// the XY data file, the view options and the pointer agree bit for bit.

#include <utility>

#include "core/controls.h"

namespace qbem {

struct PicturePlacement {
  bool halved = false;
  double lift = 0;  // added to the halved SY

  static PicturePlacement OfMap(FigureMode mode, double plot_min) {
    return mode == FigureMode::kOne ? PicturePlacement{true, -(plot_min / 2)} : PicturePlacement{};
  }
  static PicturePlacement OfWireframe(FigureMode mode, double plot_min) {
    return mode == FigureMode::kOne ? PicturePlacement{true, plot_min / 2} : PicturePlacement{};
  }

  // A layout that takes points as they are leaves them alone, -0 included.
  std::pair<double, double> Place(double sx, double sy) const {
    if (!halved) return {sx, sy};
    return {sx / 2, lift + sy / 2};
  }
  // The projected point that Place put at (x, y).
  std::pair<double, double> Unplace(double x, double y) const {
    if (!halved) return {x, y};
    return {2 * x, 2 * (y - lift)};
  }
  // The factor Place scales by.
  double scale() const { return halved ? 0.5 : 1.0; }
};

}  // namespace qbem
