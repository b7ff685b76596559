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
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/grid.h"

namespace qbem {

// The sampled field of one run, shared by every map the run draws.
struct MapField {
  Grid2D<double> z;  // ZData: (1..points_x, 1..points_y), in the data unit of ZData
  int points_x = 0, points_y = 0;
  double step_x = 1, step_y = 1;  // spacing of GridX and GridY
  // The extremes of z itself (in the normalised dB mode ZMax and ZMin are in dB while ZData runs
  // from -1 to 0); +inf and -inf when there are no points.
  double z_min = 0, z_max = 0;
};

// What the contour stage knows of one contour segment as it draws it, kept so that the painter
// need not find it again from the picture: the segment's level as a whole number of contour steps,
// and the cell edges its two ends lie on. Two segments of one level meet exactly where they end on
// the same edge, which is the edge 2 of one cell and the edge 4 of its right neighbour, or the
// edge 3 of one cell and the edge 1 of the cell above.
struct ContourPiece {
  uint32_t cell = 0;  // (i - 1) (PointsY - 1) + (j - 1) for the cell (i, j)
  int32_t code = 0;   // 16 level + 4 (second end's edge) + first end's edge; edges 1 to 4 as 0 to 3

  static ContourPiece Of(uint32_t cell, int32_t level, int first_edge, int second_edge) {
    return {cell, level * 16 + second_edge * 4 + first_edge};
  }
  int32_t level() const { return code >> 4; }  // the level is level() * ContourStep
  int edge(int end) const { return (code >> (2 * end)) & 3; }
};
static_assert(sizeof(ContourPiece) == 8, "eight bytes a contour line");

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
  double end_x = 0, end_y = 0;          // the frame's far corner in grid coordinates
  double step = 0;                      // ContourStep, in the data unit
  double lowest_level = 0;              // the lowest and highest level that reach into the data
  double highest_level = 0;             // (lowest > highest: no level is drawn)
  double value_min = 0, value_max = 0;  // ZMin and ZMax in the data unit
  double display_factor = 1;            // shown value = display_factor * data value (dB of a cutoff)
  std::string unit;                     // the shown unit: "dB", "fraction of maximum", "a.u." or "degrees"
  std::string quantity;           // "amplitude", "real part", "imaginary part", "intensity", "phase angle"
  bool diverging = false;         // a signed quantity (real or imaginary part), centred on 0
  bool cyclic = false;            // the phase angle: a colour per angle over the whole turn
  std::size_t first_segment = 0;  // the map's segments among the picture's lines (Line): the
  std::size_t end_segment = 0;    // frame's four sides first, then the contour lines
  // One for each contour line, in the order of the picture's lines (empty when the stage kept
  // none); the cells are numbered over field->points_y - 1 rows.
  std::vector<ContourPiece> pieces;
  MapAxis x_axis, y_axis;
};

// What a picture knows of the wireframe drawn into it, for painting it coloured by height with
// the colours and levels of the run's map: the heights of its grid points (the sampled field the
// maps share), and the height of each piece that Hidden Line clipped, at the middle of the piece
// along its grid line. Nothing here goes into the export files, and the stages never read it.
struct WireframeDescription {
  // The levels, the value range and the colour map's kind (value_min, value_max, step,
  // lowest_level, highest_level, diverging, display_factor, unit) of the map at the run's contour
  // interval; `field` holds the heights, point (i, j) of the point grid being field->z(i, j).
  MapDescription levels;
  uint32_t grid = 0;           // the picture's point grid: point (i, j) at (i - 1) PointsY + (j - 1)
  std::size_t first_line = 0;  // the clipped pieces among the picture's lines (Line)
  std::size_t end_line = 0;
  std::vector<float> line_heights;  // one for each of them, in the data unit
  // The grid line of each of them: i - 1 for column i, points_x + j - 1 for row j (the view option
  // that paints every k-th line of a dense wireframe keeps a piece with its line).
  std::vector<uint32_t> piece_lines;
};

}  // namespace qbem
