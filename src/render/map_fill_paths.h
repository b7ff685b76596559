#pragma once
// The filled map as shapes, for the surfaces that keep shapes (SVG, PDF): one path per band,
// sharp at any zoom of the viewer and on paper, where an image of the map would show its pixels.
//
// Each band's path is the part of the grid where the field lies above the band's lower level
// (the lowest band: the whole grid), so painting the paths lowest first leaves every point in the
// colour of its band, and no seam of the white ground shows between two bands, as it would
// between shapes that only touch. Within a cell the field is taken as the contour stage takes it:
// linear along the cell's edges, a corner on the level counting as below it, the crossings joined
// by straight lines, and a saddle's four crossings paired as the stage pairs them (the crossing on
// the first edge with the nearer of its neighbours). The band edges are thus the very contour
// lines drawn over them. A run of cells above a level within one column is one rectangle.
//
// The values are those of the grid (the map's field); a cell with a corner that is not a finite
// number is left out, as the image of the map leaves it. The paths are in grid coordinates.

#include <QPainterPath>
#include <optional>
#include <vector>

#include "core/picture.h"
#include "core/picture_descriptions.h"

namespace qbem::ui {

struct BandPath {
  QPainterPath path;  // in grid coordinates, winding fill
  Rgb colour;
};

// The bands' paths, lowest band first; nullopt when the map is shaded continuously (more bands
// than a picture can show), is of the phase angle (whose cells across the cut no band path
// fills right) or the paths would take more than `most_points` points, for which an image of the
// map at the output's resolution serves better.
std::optional<std::vector<BandPath>> filledMapPaths(const MapDescription& map, std::size_t most_points);

}  // namespace qbem::ui
