#pragma once
// Where a picture's user coordinates land on a surface: the system's own scale, the fit that
// shows a drawing whole when it reaches beyond that scale, and the user's zoom and pan on top.
//
// The picture model keeps the scale the system sets (load scales, the 65..128 rule), and the
// export files follow that model alone; this mapping only decides what the surface shows.
//
// True aspect. One unit of the scale is as long in x as in y on every surface, whatever its shape:
// the wall of a circular guide is a circle in a square window, a wide one and a tall one. The
// scale is mapped as large as the surface holds it and centred, the ground showing beside it
// where the surface's shape differs from the scale's; its orientation (which way y grows) is the
// scale's own. When the drawing's extent, mapped so, leaves the surface, the mapping is shrunk
// about the drawing by one factor until the drawing lies inside, kFitMargin of the surface free on
// each side, and the drawing is centred.
//
// Room of the decorations. A map's colour bar and axes take room of their own beside the drawing
// (render/map_layout.h): the drawing is fitted into the surface less that room, so nothing
// painted beside it covers it. The zoom then scales the whole surface about a point and shifts
// it, in fractions of the surface's size, so a resized window keeps the same view.

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "core/picture.h"

namespace qbem::ui {

// Share of the surface's width and height kept free on each side of a fitted drawing.
inline constexpr double kFitMargin = 0.02;

// x' = ox + kx x, y' = oy + ky y: user coordinates to surface coordinates.
struct PictureMapping {
  double kx = 1, ky = 1, ox = 0, oy = 0;
  QPointF map(double x, double y) const { return {ox + kx * x, oy + ky * y}; }
  QPointF inverted(QPointF p) const { return {(p.x() - ox) / kx, (p.y() - oy) / ky}; }
};

// The user's zoom and pan: a surface point p (relative to its top-left) shows at
// factor * p + (dx * width, dy * height).
struct PictureZoom {
  double factor = 1, dx = 0, dy = 0;
  bool whole() const { return factor == 1 && dx == 0 && dy == 0; }
  friend bool operator==(const PictureZoom&, const PictureZoom&) = default;
};

// The extent of the finite segments of a picture in user coordinates; nullopt when it has none.
std::optional<QRectF> drawingExtent(const Picture& picture);

// The system's scale on `target` in true aspect, centred; nullopt when the scale has no extent.
std::optional<PictureMapping> scaleMapping(const UserScale& scale, const QRectF& target);
// The scale's mapping, fitted so the whole drawing shows; nullopt as above.
std::optional<PictureMapping> fittedMapping(const Picture& picture, const QRectF& target);
// The mapping fitted into `target` less `room` (kept for the decorations), with the zoom on top,
// which scales and shifts the whole of `target`.
std::optional<PictureMapping> viewMapping(const Picture& picture, const QRectF& target,
                                          const PictureZoom& zoom, const QMarginsF& room = {});

// The zoom after scaling by `steps` (wheel notches; positive zooms in) about the surface point
// `at`, relative to the target's top-left; and after a pan by `delta` surface pixels.
PictureZoom zoomedAbout(const PictureZoom& zoom, QPointF at, double steps, QSizeF target);
PictureZoom panned(const PictureZoom& zoom, QPointF delta, QSizeF target);

}  // namespace qbem::ui
