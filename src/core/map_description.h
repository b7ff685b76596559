#pragma once
// What a picture knows of the contour map drawn into it, beyond its segments: the sampled field,
// the levels, the unit they are shown in, and where the grid plane lands on the picture. The run
// fills it after the map is drawn (overview/map_description.h); the painter reads it for the view
// options of the figure windows (colour by level, colour bar, labels, filled map, axes). Nothing
// here goes into the export files, and the stages never read it.
//
// Coordinates. Grid coordinates are those of GridX/GridY: x = (i - 1) StepX, y = (j - 1) StepY,
// both from 0 at the first sampled point, in points of the full grid. The picture's user
// coordinates (y downward) of a grid point are
//     u = to_picture[0] x + to_picture[1] y + to_picture[2]
//     v = to_picture[3] x + to_picture[4] y + to_picture[5]
// which is the map's own placement of the layout (view matrix, centre, half size and lift of the
// one-figure layout), so the segments of the map lie on these points.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "core/grid.h"

namespace qbem {

// The sampled field of one run, shared by every map the run draws.
struct MapField {
  Grid2D<double> z;          // ZData: (1..points_x, 1..points_y), in the data unit of ZData
  int points_x = 0, points_y = 0;
  double step_x = 1, step_y = 1;  // spacing of GridX and GridY
  // The extremes of z itself (in the normalised dB mode ZMax and ZMin are in dB while ZData runs
  // from -1 to 0); +inf and -inf when there are no points.
  double z_min = 0, z_max = 0;
};

// A value on a frame side in physical units: real = origin + rate * grid coordinate.
struct MapAxis {
  bool physical = false;  // the scale box holds a number other than 0
  double rate = 1;        // "Scale X/Y (/point)"
  double origin = 0;      // "Real Value X/Y(0)"
  std::string title;      // the legend, or empty
};

struct MapDescription {
  std::shared_ptr<const MapField> field;
  std::array<double, 6> to_picture{1, 0, 0, 0, 1, 0};
  double end_x = 0, end_y = 0;     // the frame's far corner in grid coordinates
  double step = 0;                 // ContourStep, in the data unit
  double lowest_level = 0;         // the lowest and highest level that reach into the data
  double highest_level = 0;        // (lowest > highest: no level is drawn)
  double value_min = 0, value_max = 0;  // ZMin and ZMax in the data unit
  double display_factor = 1;       // shown value = display_factor * data value (dB of a cutoff)
  std::string unit;                // the shown unit: "dB", "x max" or "a.u."
  bool diverging = false;          // a signed quantity (real or imaginary part), centred on 0
  std::size_t first_segment = 0;   // the map's segments among the picture's lines (Line): the
  std::size_t end_segment = 0;     // frame's four sides first, then the contour lines
  MapAxis x_axis, y_axis;
};

}  // namespace qbem
