#pragma once
// Where a picture's user coordinates land on a surface: the system's own scale, the fit that
// shows a drawing whole when it reaches beyond that scale, and the user's zoom and pan on top.
//
// The picture model keeps the scale the system sets (load scales, the 65..128 rule), and the
// export files follow that model alone; this mapping only decides what the surface shows. With
// the system's scale the top-left corner of the scale lands on the surface's top-left corner and
// its bottom-right corner on the surface's bottom-right. When the drawing's extent, mapped so,
// leaves the surface, the mapping is shrunk about the drawing by one factor for both axes (the
// aspect stays as the system draws it) until the drawing lies inside, kFitMargin of the surface
// free on each side, and the drawing is centred. The zoom then scales the surface about a point
// and shifts it, in fractions of the surface's size, so a resized window keeps the same view.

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

// The system's own mapping of `scale` onto `target`; nullopt when the scale has no extent.
std::optional<PictureMapping> scaleMapping(const UserScale& scale, const QRectF& target);
// The system's mapping, fitted so the whole drawing shows; nullopt as above.
std::optional<PictureMapping> fittedMapping(const Picture& picture, const QRectF& target);
// The fitted mapping with the zoom on top.
std::optional<PictureMapping> viewMapping(const Picture& picture, const QRectF& target,
                                          const PictureZoom& zoom);

// The zoom after scaling by `steps` (wheel notches; positive zooms in) about the surface point
// `at`, relative to the target's top-left; and after a pan by `delta` surface pixels.
PictureZoom zoomedAbout(const PictureZoom& zoom, QPointF at, double steps, QSizeF target);
PictureZoom panned(const PictureZoom& zoom, QPointF delta, QSizeF target);

}  // namespace qbem::ui
