#pragma once
// PictureView: one picture box of a figure window. It paints its Picture model from a cached
// image that is rendered again only when the model's revision, the size or the pixel ratio
// changes, so repainting a picture of a million segments costs one image copy. Its context menu
// saves the picture as PNG or SVG and turns
// the view options of the figure windows on and off.

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "overview/figures.h"
#include "render/view_options.h"

namespace qbem::ui {

class ViewSettings;

class PictureView : public QWidget {
  Q_OBJECT

 public:
  PictureView(const Picture& picture, QWidget* parent = nullptr);

  const Picture& picture() const { return *picture_; }
  // Schedules a repaint when the model changed since the last one.
  void refresh();
  // Forgets the cached image (the window was closed and its pictures start afresh).
  void invalidate();
  // While frozen, repaints show the image cached before, however the model changes meanwhile.
  void setFrozen(bool frozen) { frozen_ = frozen; }
  // The image the widget shows, rendered now if stale (tests and screenshots look at it).
  const QImage& image();
  // Writes the picture at the widget's size; SVG for a ".svg" name, else PNG. Throws Error.
  void saveTo(const QString& path) const;
  // The view options the picture shows and offers in its context menu; none when null.
  void setViewSettings(ViewSettings* settings);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void savePictureAs();

  ViewOptions viewOptions() const;

  const Picture* picture_;
  ViewSettings* view_settings_ = nullptr;
  QImage cache_;
  uint64_t cached_revision_ = 0;
  bool cache_valid_ = false;
  bool frozen_ = false;
};

}  // namespace qbem::ui
