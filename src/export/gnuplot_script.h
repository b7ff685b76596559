#pragma once
// A gnuplot script beside each XY data file ("te11ex.xyb" gets "te11ex.xyb.gp"), for users who
// plot with gnuplot rather than the system's plotting program and ask for it: `gnuplot
// te11ex.xyb.gp` draws the file as its figure window shows it and writes "te11ex.xyb.png" beside
// it. The script is data for gnuplot, never code: the file's name, whatever it holds, stands in
// single-quoted strings only.
//
// The same ranges and aspect ratio: the x and y ranges are the picture's user scale (y negated,
// as every drawing call negates it), or, for a drawing that reaches beyond it, the drawing's
// extent with the window's margin, and a unit is as wide as it is high ("set size ratio -1"), as
// in the window. Colours follow the record order of the file: the frame of
// the contour map (its first four records where the file holds it), the contour levels, then
// the wireframe. The file holds only coordinates, so the colour of each level record comes with
// the parts: the colour its segment has in the picture (levels above 0 magenta, below 0 green,
// level 0 white). The script holds them as runs of records of one colour and gives each record
// the colour of its run, looked up by its block number, so the file is read once for the map
// whatever the colours; a map of one colour is plotted in it. Level 0 is white on the window's
// white ground, where it shows nothing: the script leaves it out (its records get no y). The
// script changes to its own folder first, so it runs from anywhere.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/picture.h"

namespace qbem {

// Records in a row that the picture draws in one colour.
struct ColourRun {
  std::size_t count = 0;
  Rgb colour;
  friend bool operator==(const ColourRun&, const ColourRun&) = default;
};

// What one XY data file holds, in record (segment) counts, in file order.
struct XYFileParts {
  std::size_t frame = 0;      // the contour map's frame
  std::size_t map = 0;        // the contour levels
  std::size_t wireframe = 0;  // the wireframe
  // The colours of the level records in file order, `map` records in all; empty: every level in
  // the colour of the levels above 0.
  std::vector<ColourRun> map_colours;
};

struct GnuplotView {
  UserScale scale;               // the picture's user scale: left, top, right, bottom
  double width = 1, height = 1;  // its size on the window (twips), for the proportions
  // The extent of the picture's drawing in the same coordinates, when it has one: a drawing that
  // reaches beyond the scale is shown whole, as the window fits it.
  std::optional<UserScale> drawing;
  // The frame of the picture's contour map (its first four segments), which the window shows and
  // the "2D Contour" file leaves out: the script draws it where the file has none.
  std::vector<Segment> frame;
};

// The script for the XY data file named `xy_name` (a file name, no folder: the script lives beside it).
std::string GnuplotScript(const std::string& xy_name, const GnuplotView& view, const XYFileParts& parts);

}  // namespace qbem
