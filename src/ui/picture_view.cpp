#include "ui/picture_view.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>

#include "core/error.h"
#include "render/figure_render.h"
#include "ui/view_settings.h"

namespace qbem::ui {

PictureView::PictureView(const Picture& picture, QWidget* parent) : QWidget(parent), picture_(&picture) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void PictureView::refresh() {
  if (!cache_valid_ || cached_revision_ != picture_->revision()) update();
}

void PictureView::invalidate() {
  cache_valid_ = false;
  update();
}

const QImage& PictureView::image() {
  const qreal dpr = devicePixelRatioF();
  if (!cache_valid_ || cached_revision_ != picture_->revision() || cache_.devicePixelRatio() != dpr ||
      cache_.deviceIndependentSize().toSize() != size()) {
    cache_ = renderPicture(*picture_, size(), dpr, viewOptions());
    cached_revision_ = picture_->revision();
    cache_valid_ = true;
  }
  return cache_;
}

void PictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (frozen_ && !cache_.isNull()) {
    painter.drawImage(QPoint(0, 0), cache_);
    return;
  }
  painter.drawImage(
      event->rect(), image(),
      QRectF(event->rect().topLeft() * devicePixelRatioF(), event->rect().size() * devicePixelRatioF()));
}

void PictureView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(tr("Save Picture As..."), this, &PictureView::savePictureAs);
  if (view_settings_ != nullptr) {
    menu.addSeparator();
    view_settings_->addActions(menu);
  }
  menu.exec(event->globalPos());
}

void PictureView::saveTo(const QString& path) const {
  savePictureFile(*picture_, size(), path, viewOptions());
}

void PictureView::setViewSettings(ViewSettings* settings) {
  if (view_settings_ != nullptr) disconnect(view_settings_, nullptr, this, nullptr);
  view_settings_ = settings;
  if (settings != nullptr) connect(settings, &ViewSettings::changed, this, &PictureView::invalidate);
  invalidate();
}

ViewOptions PictureView::viewOptions() const {
  return view_settings_ != nullptr ? view_settings_->options() : ViewOptions{};
}

void PictureView::savePictureAs() {
  const QString png = tr("PNG image (*.png)"), svg = tr("SVG drawing (*.svg)");
  QString filter = png;
  QString path =
      QFileDialog::getSaveFileName(this, tr("Save Picture As"), objectName() + QStringLiteral(".png"),
                                   png + QStringLiteral(";;") + svg, &filter);
  if (path.isEmpty()) return;
  const bool has_suffix = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ||
                          path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
  if (!has_suffix) path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
  try {
    saveTo(path);
  } catch (const Error& error) {
    QMessageBox::warning(this, tr("Save Picture As"), QString::fromStdString(error.what()));
  }
}

}  // namespace qbem::ui
