/*
 * Shows a picture model through a cached image and turns mouse and key input into zoom, turn and
 * cut requests. Wheel, pan and Home change only zoom_ and schedule a repaint; paintEvent() then
 * calls image(), which renders again if the cache no longer fits. A press picks the kind of drag,
 * moves carry it out and the release ends it. Points are converted between widget and user
 * coordinates with a layout worked out afresh from the current size, zoom and view options. Saving
 * renders from the model too, not from the cache.
 */
#include "ui/picture_view.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QWheelEvent>
#include <algorithm>
#include <new>

#include "core/error.h"
#include "render/figure_render.h"
#include "render/map_layout.h"
#include "ui/view_settings.h"

namespace qbem::ui {
namespace {

QRectF surface(const QWidget& widget) {
  return QRectF(QPointF(0, 0), QSizeF(widget.size()));
}

// Where Save Picture As keeps the folder it saved into last.
const char kPictureFolderKey[] = "pictures/folder";

}  // namespace

// Only the address of the picture is kept, so the model must outlive the view.
PictureView::PictureView(const Picture& picture, QWidget* parent) : QWidget(parent), picture_(&picture) {
  // Qt does not clear the background under this attribute, so paintEvent() has to cover the whole
  // exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // Without tracking, moves would arrive only while a button is down and pointerMoved would stay
  // silent on a plain hover.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

void PictureView::refresh() {
  if (!cache_valid_ || cached_revision_ != picture_->revision()) update();
}

void PictureView::invalidate() {
  // The view options are not among the values image() compares, so a change of them has to come
  // through here; it also brings back the whole drawing.
  cache_valid_ = false;
  zoom_ = {};
  update();
}

void PictureView::setZoom(const PictureZoom& zoom) {
  if (zoom == zoom_) return;
  zoom_ = zoom;
  update();
}

const QImage& PictureView::image() {
  const qreal dpr = devicePixelRatioF();
  // The pixel ratio is compared as well as the size, since a window moved to another screen can
  // keep its size and still need other pixels.
  if (!cache_valid_ || cached_revision_ != picture_->revision() || cache_.devicePixelRatio() != dpr ||
      cache_.deviceIndependentSize().toSize() != size() || !(cached_zoom_ == zoom_)) {
    cache_ = renderPicture(*picture_, size(), dpr, zoom_, viewOptions());
    // The key is noted after the rendering, so if that throws, the old image still stands with its
    // own key.
    cached_revision_ = picture_->revision();
    cached_zoom_ = zoom_;
    cache_valid_ = true;
  }
  return cache_;
}

QPointF PictureView::userAt(QPointF widget_point) const {
  const std::optional<PictureMapping> m =
      pictureLayout(*picture_, surface(*this), zoom_, viewOptions()).mapping;
  // A picture without a mapping gives NaN coordinates, which receivers of pointerMoved and
  // cutDrawn must expect.
  return m ? m->inverted(widget_point) : QPointF(qQNaN(), qQNaN());
}

QPointF PictureView::widgetAt(QPointF user_point) const {
  const std::optional<PictureMapping> m =
      pictureLayout(*picture_, surface(*this), zoom_, viewOptions()).mapping;
  return m ? m->map(user_point.x(), user_point.y()) : QPointF(qQNaN(), qQNaN());
}

double PictureView::userPerPixel() const {
  const std::optional<PictureMapping> m =
      pictureLayout(*picture_, surface(*this), zoom_, viewOptions()).mapping;
  // The smaller scale gives the larger distance: with 50 and 20 pixels per unit the result is 1 /
  // 20 = 0.05 units. Without a mapping it is 0, so check before dividing by it.
  return m ? 1 / std::min(std::abs(m->kx), std::abs(m->ky)) : 0;
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Neither the model nor the overlay is looked at while frozen. With no image cached yet, the
  // normal path below renders one all the same.
  if (frozen_ && !cache_.isNull()) {
    painter.drawImage(QPoint(0, 0), cache_);
    return;
  }
  // The target is in logical pixels and the source in device pixels: at a ratio of 2, a 100 x 50
  // area at (10, 20) is copied from 200 x 100 at (20, 40).
  painter.drawImage(
      event->rect(), image(),
      QRectF(event->rect().topLeft() * devicePixelRatioF(), event->rect().size() * devicePixelRatioF()));
  if (overlay_.lines.empty() && !overlay_.marker && drag_ != Drag::kCut) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The overlay is drawn over the image and never into cache_, so a moving marker costs no
  // rendering. Its points are mapped at each paint and so follow the zoom.
  for (const auto& [colour, line] : overlay_.lines) {
    QPolygonF on_widget;
    for (const QPointF& p : line) on_widget << widgetAt(p);
    painter.setPen(QPen(colour, 2));
    painter.drawPolyline(on_widget);
  }
  if (overlay_.marker) {
    const QPointF at = widgetAt(*overlay_.marker);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::yellow);
    painter.drawEllipse(at, 4, 4);
    painter.setBrush(Qt::NoBrush);
  }
  if (drag_ == Drag::kCut) {
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawLine(cut_from_, cut_to_);
  }
}

void PictureView::setOverlay(Overlay overlay) {
  overlay_ = std::move(overlay);
  update();
}

void PictureView::wheelEvent(QWheelEvent* event) {
  // Qt counts 120 for one notch of a common wheel; finer devices send less, so 60 is half a step.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  setZoom(zoomedAbout(zoom_, event->position(), steps, QSizeF(size())));
  event->accept();
}

void PictureView::mousePressEvent(QMouseEvent* event) {
  // The order of the tests decides mixed cases: Shift+Ctrl+left pans, and Ctrl+left draws a cut
  // even in a turnable picture.
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  if (pan) {
    drag_ = Drag::kPan;
  } else if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
    drag_ = Drag::kCut;
    // Both ends start at the press, so a click without a move leaves them equal and the release
    // emits no cut.
    cut_from_ = cut_to_ = event->position();
  } else if (event->button() == Qt::LeftButton && turnable_) {
    drag_ = Drag::kTurn;
  } else {
    QWidget::mousePressEvent(event);
    return;
  }
  drag_from_ = event->position();
  event->accept();
}

void PictureView::mouseMoveEvent(QMouseEvent* event) {
  // Pan and turn move drag_from_ along, so delta is the motion since the last event: 10 pixels to
  // the right turn the azimuth by 5 degrees. A cut keeps its start in cut_from_.
  const QPointF delta = event->position() - drag_from_;
  switch (drag_) {
    case Drag::kPan:
      drag_from_ = event->position();
      setZoom(panned(zoom_, delta, QSizeF(size())));
      break;
    case Drag::kTurn:
      drag_from_ = event->position();
      if (!delta.isNull()) emit turnRequested(delta.x() * kDegreesPerPixel, delta.y() * kDegreesPerPixel);
      break;
    case Drag::kCut:
      cut_to_ = event->position();
      update();
      break;
    case Drag::kNone:
      break;
  }
  // Sent after the switch, so during a pan the coordinates already belong to the new zoom.
  emit pointerMoved(userAt(event->position()));
  event->accept();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::kCut) {
    // Cleared before the repaint and the signal, so the rubber line is gone and a slot finds the
    // drag ended.
    drag_ = Drag::kNone;
    update();
    if (cut_to_ != cut_from_) emit cutDrawn(userAt(cut_from_), userAt(event->position()));
    return;
  }
  drag_ = Drag::kNone;
  QWidget::mouseReleaseEvent(event);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    showWhole();
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void PictureView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
    showWhole();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);  // the window handles the arrows
}

void PictureView::leaveEvent(QEvent* event) {
  emit pointerLeft();
  QWidget::leaveEvent(event);
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(tr("Save Picture As..."), this, &PictureView::savePictureAs);
  menu.addAction(tr("Whole Drawing"), this, &PictureView::showWhole)->setEnabled(!zoom_.whole());
  if (view_settings_ != nullptr) {
    menu.addSeparator();
    view_settings_->addActions(menu);
  }
  menu.exec(event->globalPos());
}

void PictureView::setViewSettings(ViewSettings* settings) {
  // Otherwise the settings left behind would go on resetting this view's cache and zoom.
  if (view_settings_ != nullptr) disconnect(view_settings_, nullptr, this, nullptr);
  view_settings_ = settings;
  if (settings != nullptr) connect(settings, &ViewSettings::changed, this, &PictureView::invalidate);
  invalidate();
}

ViewOptions PictureView::viewOptions() const {
  return view_settings_ != nullptr ? view_settings_->options() : ViewOptions{};
}

void PictureView::saveTo(const QString& path, QSize size, qreal dpr) const {
  savePictureFile(*picture_, size.isEmpty() ? this->size() : size, path, zoom_, dpr, viewOptions());
}

void PictureView::savePictureAs() {
  // The dialog hands the chosen filter back as text, and it is compared with these same strings
  // below to tell the three PNG choices apart.
  const QString png = tr("PNG image, screen size (*.png)"),
                png2 = tr("PNG image, twice the screen size (*.png)"),
                png_sized = tr("PNG image, chosen size (*.png)"), svg = tr("SVG drawing (*.svg)"),
                pdf = tr("PDF document (*.pdf)");
  QSettings settings;
  const QString folder = settings.value(QLatin1String(kPictureFolderKey), QDir::currentPath()).toString();
  const QString name = (suggested_name_.isEmpty() ? objectName() : suggested_name_) + QStringLiteral(".png");
  QString filter = png;
  QString path = QFileDialog::getSaveFileName(
      this, tr("Save Picture As"), QDir(folder).filePath(name),
      QStringList{png, png2, png_sized, svg, pdf}.join(QStringLiteral(";;")), &filter);
  if (path.isEmpty()) return;
  const QString suffix = filter == svg   ? QStringLiteral(".svg")
                         : filter == pdf ? QStringLiteral(".pdf")
                                         : QStringLiteral(".png");
  // A known suffix in the typed name wins over the filter, in either case of letters. Any other
  // name gets the filter's suffix added: "map.v2" becomes "map.v2.png".
  const QString lower = path.toLower();
  if (!lower.endsWith(QLatin1String(".png")) && !lower.endsWith(QLatin1String(".svg")) &&
      !lower.endsWith(QLatin1String(".pdf"))) {
    path += suffix;
  }
  QSize size = this->size();
  qreal dpr = devicePixelRatioF();
  if (filter == png2) {
    // A 400 x 300 widget on a screen of ratio 1.5 is saved at ratio 3, as 1200 x 900 pixels.
    dpr *= 2;
  } else if (filter == png_sized) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, tr("Save Picture As"), tr("Width x height in pixels:"), QLineEdit::Normal,
                              QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), &ok);
    if (!ok) return;
    const std::optional<PictureSize> chosen = ParsePictureSize(text.toStdString());
    if (!chosen) {
      QMessageBox::warning(
          this, tr("Save Picture As"),
          tr("The size \"%1\" is not a width and a height like 800x600 (1 to %2 pixels each)")
              .arg(text)
              .arg(kMaxPictureSide));
      return;
    }
    size = QSize(chosen->width, chosen->height);
    // The chosen numbers are pixels of the file; with a screen ratio of 2 kept, 800x600 would come
    // out as 1600 x 1200.
    dpr = 1;
  }
  try {
    saveTo(path, size, dpr);
    // Reached only when saveTo() did not throw, so a folder that could not be written to is not
    // remembered.
    settings.setValue(QLatin1String(kPictureFolderKey), QFileInfo(path).absolutePath());
  } catch (const Error& error) {
    QMessageBox::warning(this, tr("Save Picture As"), QString::fromStdString(error.what()));
  } catch (const std::bad_alloc&) {
    QMessageBox::warning(this, tr("Save Picture As"),
                         tr("Cannot write the picture file \"%1\": there is not enough memory for a picture "
                            "of %2 x %3 pixels; choose a smaller size")
                             .arg(path)
                             .arg(qRound(size.width() * dpr))
                             .arg(qRound(size.height() * dpr)));
  }
}

}  // namespace qbem::ui
