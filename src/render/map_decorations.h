#pragma once
// What the view options add to a picture that holds a contour map (core/picture_descriptions.h): the
// filled map under the lines, the lines' colours by level, and over them the level labels, the
// axes and the colour bar. A picture without a map, or with every option off, is painted exactly
// as the system draws it. With colours by level a wireframe in the picture is coloured by height
// from the same map and levels (render/wireframe_colours.h).
//
// Each decoration has a file of its own: the joined contour lines (render/map_lines.h), the filled
// map (render/map_fill.h), the level labels (render/map_labels.h), the axes (render/map_axes.h),
// the colour bar (render/map_colour_bar.h) and their texts (render/map_text.h). MapPainter puts
// them together for one paint and keeps what a repaint of the same picture can reuse.
//
// Surfaces. `to_surface` maps the picture's user coordinates onto the painter's coordinates, as
// the segments are painted; the decorations follow it, so they move with any fit or zoom.

#include <QFont>
#include <QRectF>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/picture.h"
#include "core/picture_descriptions.h"
#include "render/map_axes.h"
#include "render/map_colour_bar.h"
#include "render/map_fill.h"
#include "render/map_labels.h"
#include "render/map_layout.h"
#include "render/map_lines.h"
#include "render/map_text.h"
#include "render/view_options.h"
#include "render/wireframe_colours.h"

class QPainter;

namespace qbem::ui {

// The colours of a map's levels, the same for every paint of one drawing: one for each level in
// contour steps from the lowest of its lines to the highest.
struct MapAnalysis {
  int32_t lowest = 0;
  std::vector<Rgb> colours;  // empty: the lines keep their own colours
};

// A new map's lines are joined on a kept thread while the filled map is painted, and its labels
// placed there while the lines are painted (core/kept_threads.h); each is waited for where the
// painter needs it.
struct SideWork;

class MapPainter {
 public:
  // `target` bounds the drawing; `layout` (render/map_layout.h) gives the decorations' font and
  // the colour bar's place, else they are the native font and a bar beside the map.
  MapPainter(const Picture& picture, const ViewOptions& options, const QTransform& to_surface,
             const QRectF& target, const PictureLayout* layout = nullptr);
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
  const ContourLines& lines() const;
  std::vector<LevelLabel> labels() const;

  const Picture& picture_;
  const MapDescription* map_ = nullptr;  // null: nothing to add
  ViewOptions options_;
  QTransform to_surface_, grid_to_surface_;
  QRectF target_, map_box_, bar_;
  QFont font_;
  std::shared_ptr<const MapAnalysis> analysis_;  // null without colours by level
  std::size_t own_first_ = 0, own_count_ = 0;    // the lines paintLines draws
  std::shared_ptr<SideWork> work_;               // null without colours by level and labels
  WireframeColours wireframe_;
};

}  // namespace qbem::ui
