#pragma once
// The contour lines of a map, joined from the contour stage's segments.
//
// Levels of the lines. The display list holds only segments and colours; the contour stage keeps
// beside it the level of each contour segment and the cell edges of its ends (ContourPiece), from
// which the painter takes the colours and joins the segments into lines. With colours by level
// or labels the map's lines are painted from those joined lines, thinned to what a tenth of a
// pixel shows, rather than segment by segment: a big map has several segments to a pixel.

#include <QPointF>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "core/picture_descriptions.h"

namespace qbem::ui {

// A map's first segments in the display list are its frame; its contour segments follow.
constexpr std::size_t kFrameSides = 4;

// The painted contour lines: pixels a line may stray from the map's own segments where its points
// are thinned out (a 401 x 401 map at a window's size has several segments to a pixel).
constexpr double kLineTolerance = 0.1;

// The contour lines of `map` on a surface: its contour segments joined, one level at a time,
// through the ends they share, each line a run of points in the order they follow each other. A
// closed line ends on its first point.
struct ContourLines {
  struct Run {
    int32_t level;         // in contour steps
    uint32_t first, size;  // points[first .. first + size)
    uint32_t segment;      // one of its contour segments, counted from the map's first
  };
  std::vector<QPointF> points;  // on the surface
  std::vector<double> along;    // the arc length from the first point of the run
  std::vector<Run> runs;
  std::vector<uint32_t> loose;  // contour segments on no line: an end millions of pixels away
};
// Leaves out level 0 unless `with_level_zero`, and segments with an end that is not a number or
// lies millions of pixels away. With a `tolerance` (surface units) a line keeps only the points it
// needs to stay that close to every end it joins: the points between are passed over while the
// chord from the last point kept runs within the tolerance of all of them.
ContourLines contourLines(const Picture& picture, const MapDescription& map, const QTransform& to_surface,
                          bool with_level_zero, double tolerance = 0);

}  // namespace qbem::ui
