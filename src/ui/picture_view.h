#pragma once
// PictureView: one picture box of a figure window. It paints its Picture model from a cached
// image that is rendered again only when the model's revision, the size, the pixel ratio or the
// zoom changes, so repainting a picture of a million segments costs one image copy.
//
// Mouse and keys (view only: no setting changes but the view angles of a turn):
//   wheel                         zoom about the pointer
//   middle drag, Shift+left drag  pan
//   double-click, Home            the whole drawing again
//   left drag (turnable pictures) turn the view: horizontal motion the azimuth, vertical the
//                                 elevation, kDegreesPerPixel per pixel (turnRequested)
//   Ctrl+left drag                draw a cut from the press to the release (cutDrawn), a rubber
//                                 line meanwhile
//   moving over it                pointerMoved with the user coordinates under the pointer
// Its context menu saves the picture as PNG (screen size, twice it, or a chosen size), SVG or PDF,
// and turns the view options of the figure windows on and off (ui/view_settings.h).

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPolygonF>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "overview/figures.h"
#include "render/picture_mapping.h"
#include "render/view_options.h"

namespace qbem::ui {

class ViewSettings;

class ViewSettings;

class PictureView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kDegreesPerPixel = 0.5;

  PictureView(const Picture& picture, QWidget* parent = nullptr);

  const Picture& picture() const { return *picture_; }
  // Schedules a repaint when the model changed since the last one.
  void refresh();
  // Forgets the cached image and the zoom (the window was closed and its pictures start afresh).
  void invalidate();
  // While frozen, repaints show the image cached before, however the model changes meanwhile.
  void setFrozen(bool frozen) { frozen_ = frozen; }
  // The image the widget shows, rendered now if stale (tests and screenshots look at it).
  const QImage& image();
  // Writes the picture as shown (zoom included) at `size` logical pixels (empty: the widget's
  // size) and `dpr` device pixels per logical pixel (PNG); the format follows the name. Throws Error.
  void saveTo(const QString& path, QSize size = {}, qreal dpr = 1.0) const;

  // A left drag turns the view in a picture that shows a wireframe.
  void setTurnable(bool turnable) { turnable_ = turnable; }
  bool turnable() const { return turnable_; }
  // The name that Save Picture As proposes, without suffix ("te11ex-double-1").
  void setSuggestedName(const QString& name) { suggested_name_ = name; }
  const QString& suggestedName() const { return suggested_name_; }

  // The view options the picture shows and offers in its context menu; none when null.
  void setViewSettings(ViewSettings* settings);

  const PictureZoom& zoom() const { return zoom_; }
  void setZoom(const PictureZoom& zoom);
  void showWhole() { setZoom({}); }
  // The user coordinates of the picture shown at a widget point, and back.
  QPointF userAt(QPointF widget_point) const;
  QPointF widgetAt(QPointF user_point) const;
  // User units per widget pixel at the current view.
  double userPerPixel() const;

  // Lines and a marker painted over the picture, in user coordinates: the cuts on a contour map
  // and the place the Cut window's pointer is at. They are not part of the picture or its files.
  struct Overlay {
    std::vector<std::pair<QColor, QPolygonF>> lines;
    std::optional<QPointF> marker;
  };
  void setOverlay(Overlay overlay);
  const Overlay& overlay() const { return overlay_; }

 signals:
  void turnRequested(double d_azimuth, double d_elevation);
  // A Ctrl+left drag from `from` to `to`, user coordinates.
  void cutDrawn(QPointF from, QPointF to);
  void pointerMoved(QPointF user_point);
  void pointerLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  enum class Drag { kNone, kPan, kTurn, kCut };
  void savePictureAs();

  ViewOptions viewOptions() const;

  const Picture* picture_;
  ViewSettings* view_settings_ = nullptr;
  QImage cache_;
  uint64_t cached_revision_ = 0;
  PictureZoom cached_zoom_;
  bool cache_valid_ = false;
  bool frozen_ = false;
  bool turnable_ = false;
  PictureZoom zoom_;
  Drag drag_ = Drag::kNone;
  QPointF drag_from_;
  QPointF cut_from_, cut_to_;  // widget points of a cut being drawn
  Overlay overlay_;
  QString suggested_name_;
};

}  // namespace qbem::ui
