#pragma once
// Where a picture's drawing and its map's decorations go on a surface. The decorations beside the
// map, the colour bar and the axes with their numbers and titles, take room of their own: the
// drawing is fitted (render/picture_mapping.h) so that the room is free beside it, shrunk where
// the surface has too little ground, its aspect kept. The colour bar stands in a strip of its own
// at the right, which the drawing never enters, whatever the zoom; the axes follow the map.
// The font of the decorations grows with the surface's height.

#include <QFont>
#include <QRectF>
#include <optional>

#include "core/picture.h"
#include "render/picture_mapping.h"
#include "render/view_options.h"

namespace qbem::ui {

struct PictureLayout {
  std::optional<PictureMapping> mapping;  // the drawing's mapping, the zoom on top
  QRectF drawing;                         // where the drawing may paint: the target less the bar's strip
  QRectF bar;                             // the colour bar; empty without one
  QFont font;                             // the decorations' font
};

PictureLayout pictureLayout(const Picture& picture, const QRectF& target, const PictureZoom& zoom,
                            const ViewOptions& options);

// A map's grid coordinates to the picture's user coordinates.
QTransform gridToUser(const MapDescription& map);

}  // namespace qbem::ui
