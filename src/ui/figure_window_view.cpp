#include "ui/figure_window_view.h"

#include <QCloseEvent>
#include <QPainter>
#include <sstream>

#include "overview/figures.h"
#include "render/figure_render.h"
#include "render/twips.h"
#include "ui/picture_view.h"

namespace qbem::ui {

FigureWindowView::FigureWindowView(FigureWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(&model) {
  std::ostringstream name;
  name << model.kind();
  setObjectName(QString::fromStdString(name.str()));
  setWindowTitle(QString::fromStdString(model.caption()));
  setFixedSize(figureWindowSize(model));
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (int n = 1; n <= model.picture_count(); ++n) {
    auto* picture = new PictureView(model.picture_view(n), this);
    picture->setObjectName(QStringLiteral("Picture%1").arg(n));
    picture->setGeometry(pxRect(model.picture_place(n)));
    pictures_.push_back(picture);
  }
}

QString FigureWindowView::labelText(const QString& name) const {
  return QString::fromStdString(model_->label(name.toStdString()));
}

void FigureWindowView::sync() {
  if (model_->busy_pointer()) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
  if (model_->revision() != painted_revision_) {
    painted_revision_ = model_->revision();
    update();  // labels
    for (PictureView* picture : pictures_) picture->refresh();
  }
  if (model_->visible() && !isVisible()) {
    if (!placed_) {
      // A window that loads again comes back at its first place.
      const TwipRect& place = model_->place();
      move(px(place.left), px(place.top));
      placed_ = true;
    }
    show();
  } else if (!model_->visible() && isVisible()) {
    hide();
  }
}

void FigureWindowView::setBusy(bool busy) {
  busy_ = busy;
  for (PictureView* picture : pictures_) picture->setFrozen(busy);
}

void FigureWindowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFigureChrome(painter, *model_);
}

void FigureWindowView::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  model_->Unload();
  painted_revision_ = model_->revision();
  placed_ = false;
  for (PictureView* picture : pictures_) picture->invalidate();
  event->accept();
}

}  // namespace qbem::ui
