#include "render/map_layout.h"

#include <QMarginsF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "core/picture_descriptions.h"
#include "render/map_axes.h"
#include "render/map_colour_bar.h"
#include "render/map_text.h"

namespace qbem::ui {
namespace {

constexpr double kStripGap = 3;  // pixels between the drawing and the colour bar's strip

}  // namespace

QTransform gridToUser(const MapDescription& map) {
  const auto& t = map.to_picture;
  return QTransform(t[0], t[3], t[1], t[4], t[2], t[5]);
}

PictureLayout pictureLayout(const Picture& picture, const QRectF& target, const PictureZoom& zoom,
                            const ViewOptions& options) {
  PictureLayout layout;
  layout.drawing = target;
  const MapDescription* map = picture.map();
  const bool decorated = map != nullptr && map->field && (options.colour_bar || options.axes);
  if (!decorated) {
    layout.font = decorationFont(target.height());
    layout.mapping = viewMapping(picture, target, zoom);
    return layout;
  }
  layout.font = decorationFont(target.height());
  const bool bar = options.colour_bar && map->value_max > map->value_min;
  QMarginsF room;
  if (options.axes) {
    // The directions of the map's sides on the surface: the scale's orientation, true aspect.
    const UserScale& s = picture.scale();
    const QTransform signs(std::copysign(1.0, s.right - s.left), 0, 0, std::copysign(1.0, s.bottom - s.top),
                           0, 0);
    room = axesRoom(*map, gridToUser(*map) * signs, layout.font);
  }
  if (bar) room.setRight(std::max(room.right(), colourBarWidth(*map, layout.font)));
  layout.mapping = viewMapping(picture, target, zoom, room);
  if (!bar || !layout.mapping) return layout;
  // The bar beside the map as the whole view shows it, so that it keeps its place while the view
  // is zoomed, and right of everything the picture draws.
  const std::optional<PictureMapping> still =
      zoom.whole() ? layout.mapping : viewMapping(picture, target, {}, room);
  if (!still) return layout;
  const QTransform to_surface(still->kx, 0, 0, still->ky, still->ox, still->oy);
  QRectF beside = (gridToUser(*map) * to_surface).mapRect(QRectF(0, 0, map->end_x, map->end_y));
  if (const std::optional<QRectF> extent = drawingExtent(picture)) {
    beside.setRight(std::max(beside.right(), to_surface.mapRect(*extent).right()));
  }
  layout.bar = colourBarRect(*map, beside, target, layout.font);
  if (!layout.bar.isEmpty()) layout.drawing.setRight(std::max(target.left(), layout.bar.left() - kStripGap));
  return layout;
}

}  // namespace qbem::ui
