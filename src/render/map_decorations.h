#pragma once
// What the view options add to a picture that holds a contour map (core/map_description.h): the
// filled map under the lines, the lines' colours by level, and over them the level labels, the
// axes and the colour bar. A picture without a map, or with every option off, is painted exactly
// as the system draws it. With colours by level a wireframe in the picture is coloured by height
// from the same map and levels (render/wireframe_colours.h).
//
// Levels of the lines. The display list holds only segments and colours; the contour stage keeps
// beside it the level of each contour segment and the cell edges of its ends (ContourPiece), from
// which the painter takes the colours and joins the segments into lines. With colours by level
// or labels the map's lines are painted from those joined lines, thinned to what a tenth of a
// pixel shows, rather than segment by segment: a big map has several segments to a pixel.
//
// Surfaces. `to_surface` maps the picture's user coordinates onto the painter's coordinates, as
// the segments are painted; the decorations follow it, so they move with any fit or zoom.

#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/map_description.h"
#include "core/picture.h"
#include "render/view_options.h"
#include "render/wireframe_colours.h"

class QPainter;

namespace qbem::ui {

// The bilinear value of the field at grid coordinates (x, y); NaN outside the sampled grid.
double fieldValue(const MapField& field, double x, double y);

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

// The level as text in the shown unit: six significant digits, "." as the decimal point.
QString levelText(const MapDescription& map, double level);

// A tick of the colour bar: a level in the data unit and its text in the shown unit.
struct BarTick {
  double level;
  QString text;
};
// Every level of the map from lowest to highest, or every second, fifth, tenth ... level (the
// multiples of that many steps) when all of them would not fit `room` lines.
std::vector<BarTick> colourBarTicks(const MapDescription& map, int room);

// A tick of an axis: its grid coordinate along the frame side, its value and text.
struct AxisTick {
  double grid;
  double value;
  QString text;
};
// Ticks at round values (1, 2 or 5 times a power of ten) over the grid coordinates 0..end, at most
// `most` of them: grid points, or origin + rate * grid in physical units.
std::vector<AxisTick> axisTicks(const MapAxis& axis, double end, int most);

// A level label: its text centred at `centre`, turned by `angle` degrees along the line (never
// upside down), covering `box`, all in surface coordinates.
struct LevelLabel {
  QPointF centre;
  double angle;
  QString text;
  QPolygonF box;
};
// Labels along the contour lines of the map: up to three per line, each where the line is nearly
// straight over the label's length, none overlapping another or leaving `bounds`.
std::vector<LevelLabel> levelLabels(const Picture& picture, const MapDescription& map,
                                    const QTransform& to_surface, const QRectF& bounds, const QFont& font,
                                    bool with_level_zero);

// The font of the numbers and labels.
QFont decorationFont();

// The colours of a map's levels, the same for every paint of one drawing: one for each level in
// contour steps from the lowest of its lines to the highest.
struct MapAnalysis {
  int32_t lowest = 0;
  std::vector<Rgb> colours;  // empty: the lines keep their own colours
};

// A new map's lines are joined on a kept thread while the filled map is painted, and its labels
// placed there while the lines are painted (render/side_thread.h); each is waited for where the
// painter needs it.
struct SideWork;

class MapPainter {
 public:
  MapPainter(const Picture& picture, const ViewOptions& options, const QTransform& to_surface,
             const QRectF& target);
  ~MapPainter();
  MapPainter(const MapPainter&) = delete;
  MapPainter& operator=(const MapPainter&) = delete;

  // The filled map (drawn before the segments).
  void paintUnder(QPainter& painter) const;
  // With colours by level or labels, the map's contour lines, joined through their shared ends and
  // thinned out, each in the colour of its level or its own (drawn after the filled map, before
  // the rest of the display list).
  void paintLines(QPainter& painter) const;
  // Whether paintLines draws line `index` of the display list, which is then passed over there.
  bool paintsLine(std::size_t index) const { return index - own_first_ < own_count_; }
  // The colour line `index` of the display list is painted in.
  Rgb lineColour(std::size_t index, Rgb own) const {
    if (wireframe_.coloursLine(index)) return wireframe_.lineColour(index);
    if (!analysis_ || analysis_->colours.empty() || !options_.colour_by_level) return own;
    const std::size_t k = index - (map_->first_segment + 4);  // wraps around below the map's lines
    if (k >= map_->pieces.size()) return own;
    const std::size_t slot = static_cast<std::size_t>(int64_t{map_->pieces[k].level()} - analysis_->lowest);
    return slot < analysis_->colours.size() ? analysis_->colours[slot] : own;
  }
  // The colours of the picture's wireframe by height (inactive unless colour by level).
  const WireframeColours& wireframeColours() const { return wireframe_; }
  // Labels, axes and colour bar (drawn after the segments).
  void paintOver(QPainter& painter) const;

  // Where the colour bar goes, in surface coordinates; empty without one.
  QRectF colourBarRect() const { return bar_; }

 private:
  void paintAxes(QPainter& painter) const;
  void paintColourBar(QPainter& painter) const;
  const ContourLines& lines() const;
  std::vector<LevelLabel> labels() const;

  const Picture& picture_;
  const MapDescription* map_ = nullptr;  // null: nothing to add
  ViewOptions options_;
  QTransform to_surface_, grid_to_surface_;
  QRectF target_, map_box_, bar_;
  std::shared_ptr<const MapAnalysis> analysis_;  // null without colours by level
  std::size_t own_first_ = 0, own_count_ = 0;    // the lines paintLines draws
  std::shared_ptr<SideWork> work_;               // null without colours by level and labels
  WireframeColours wireframe_;
};

}  // namespace qbem::ui
