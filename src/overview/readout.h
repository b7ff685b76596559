#pragma once
// The value under the pointer: which sampled grid point a place in a figure window's picture shows,
// for the status bar.
//
// A contour map is flat: its place is taken back through the map's placement
// (core/picture_placement.h) and the first two rows of the view transform into the grid plane, and
// the nearest sampled point is the one under the pointer, when the place lies on the grid. A
// wireframe has heights: every sampled point is projected and placed as the wireframe does it (the
// view transform at the multiple of HeightFactor the run plan gives the picture, the wireframe's
// placement) and the nearest one within `reach` user units is taken, skipping points the
// visibility table of the last run marks hidden where that table belongs to the picture. The readout uses the
// session as the last completed run left it.

#include <optional>
#include <string>

#include "core/controls.h"
#include "core/picture_descriptions.h"
#include "core/session.h"
#include "overview/figures.h"

namespace qbem {

struct PointReadout {
  int i = 0, j = 0;     // sampled indices
  double x = 0, y = 0;  // grid coordinates GridX(i), GridY(j)
  double value = 0;     // ZData(i, j)
  bool on_wireframe = false;
};

// The grid point shown at the user coordinates (ux, uy) of picture `picture` of `mode`, or nullopt
// when none is near or the session holds no drawn grid. `hidden_line` is the run's Hidden Line state.
std::optional<PointReadout> ReadoutAt(const Session& session, FigureMode mode, int picture, double ux,
                                      double uy, double reach, int hidden_line);

// The place in grid coordinates (x, y) that a contour map shows at the user coordinates (ux, uy) of
// picture `picture`, on or off the grid, or nullopt where the picture shows no map there (or a
// map seen edge-on). And back: where the map of that picture shows grid place (x, y).
struct GridPlace {
  double x = 0, y = 0;
};
std::optional<GridPlace> MapPlaceAt(const Session& session, FigureMode mode, int picture, double ux,
                                    double uy);
std::optional<GridPlace> MapUserPoint(const Session& session, FigureMode mode, int picture, double x,
                                      double y);

// "i 12, j 40   x 11, y 39   value 0.5" (with "dB" and the level in dB when converted), every
// number to at most kLabelDigits significant digits, as the labels show them. With the axes of the
// picture's map (the view option "Axes"), x and y are in their units, as the axes number them:
// "i 12, j 40   x (mm) 1.1, y (mm) 3.9   value 0.5"; an axis whose scale box holds 0 keeps grid
// coordinates.
std::string ReadoutText(const Session& session, const PointReadout& readout, const MapAxis* x_axis = nullptr,
                        const MapAxis* y_axis = nullptr);

}  // namespace qbem
