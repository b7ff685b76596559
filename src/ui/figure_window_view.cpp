#include "ui/figure_window_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "mainwindow/picture_names.h"
#include "overview/figures.h"
#include "render/figure_render.h"
#include "render/twips.h"
#include "render/window_colours.h"
#include "ui/picture_view.h"
#include "ui/status_line.h"

namespace qbem::ui {
namespace {

// How far the pointer may be from a wireframe point for the readout to name it, in pixels.
constexpr double kReadoutReach = 8;

// A picture with a wireframe turns the view (in one figure the map shares it).
bool turnable(FigureMode mode, int picture) {
  return mode != FigureMode::kNone && FactsOf(mode).wireframes.Holds(picture);
}

}  // namespace

FigureWindowView::FigureWindowView(FigureWindow& model, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(&model) {
  setObjectName(QString::fromStdString(std::string(FactsOf(model.mode()).window)));
  setWindowTitle(QString::fromStdString(model.caption()));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::ClickFocus);
  status_line_ = new StatusLine(this);
  status_line_->setObjectName(QStringLiteral("figureStatusLine"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("figureProgress"));
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->hide();
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancelRun"));
  cancel_->setFocusPolicy(Qt::NoFocus);
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, &FigureWindowView::cancelRequested);
  const QSize designed = figureWindowSize(model);
  const QSize whole = designed + QSize(0, statusHeight());
  setMinimumSize(designed / 3 + QSize(0, statusHeight()));
  resize(whole);
  for (int n = 1; n <= model.picture_count(); ++n) {
    auto* picture = new PictureView(model.PeekPicture(n), this);
    picture->setObjectName(QStringLiteral("Picture%1").arg(n));
    picture->setGeometry(figurePlace(model, model.picture_place(n), designed));
    picture->setTurnable(turnable(model.mode(), n));
    connect(picture, &PictureView::turnRequested, this, &FigureWindowView::turnRequested);
    connect(picture, &PictureView::pointerMoved, this, [this, picture, n](QPointF user) {
      emit pointerOver(n, user, kReadoutReach * picture->userPerPixel());
    });
    connect(picture, &PictureView::pointerLeft, this, &FigureWindowView::pointerLeft);
    connect(picture, &PictureView::cutDrawn, this,
            [this, n](QPointF from, QPointF to) { emit cutDrawn(n, from, to); });
    pictures_.push_back(picture);
  }
  setPictureNames(QString());
  placeStatus();
}

int FigureWindowView::statusHeight() const {
  return status_line_->sizeHint().height() + 2;
}

QSize FigureWindowView::contentSize() const {
  return QSize(width(), std::max(1, height() - statusHeight()));
}

void FigureWindowView::placeStatus() {
  const int top = contentSize().height();
  const int h = statusHeight();
  const int bar = progress_->isVisible() ? std::min(160, width() / 3) : 0;
  const int button = cancel_->isVisible() ? cancel_->sizeHint().width() : 0;
  cancel_->setGeometry(width() - button - 2, top + 1, button, h - 2);
  progress_->setGeometry(width() - button - bar - 6, top + (h - 12) / 2, bar, 12);
  status_line_->setGeometry(0, top + 1, width() - bar - button - (bar > 0 ? 10 : 0), h - 2);
}

void FigureWindowView::showReadout(const QString& text) {
  status_line_->showText(text);
}

void FigureWindowView::showProgress(double fraction) {
  progress_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000));
  if (!progress_->isVisible()) {
    progress_->show();
    cancel_->show();
    placeStatus();
  }
  // Painted now: the run holds the event loop and lets it paint only between its steps.
  progress_->repaint();
}

void FigureWindowView::hideProgress() {
  if (!progress_->isVisible()) return;
  progress_->hide();
  cancel_->hide();
  placeStatus();
}

QString FigureWindowView::labelText(const QString& name) const {
  return QString::fromStdString(model_->label(name.toStdString()));
}

void FigureWindowView::setPictureNames(const QString& stem) {
  for (int n = 1; n <= pictureCount(); ++n) {
    pictures_[n - 1]->setSuggestedName(
        QString::fromStdString(PictureName(stem.toStdString(), model_->mode(), n)));
  }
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
      placeOnScreen();
      placed_ = true;
    }
    placing_ = true;
    show();
    placing_ = false;
  } else if (!model_->visible() && isVisible()) {
    hide();
  }
}

QString FigureWindowView::placeKey() const {
  return QStringLiteral("figures/%1/geometry").arg(objectName());
}

QString FigureWindowView::statusLineKey() const {
  return QStringLiteral("figures/%1/withStatusLine").arg(objectName());
}

void FigureWindowView::placeOnScreen() {
  placing_ = true;
  const QByteArray kept = QSettings().value(placeKey()).toByteArray();
  if (!kept.isEmpty() && restoreGeometry(kept)) {
    // A place kept before the window had its status line holds the designed window's height
    // alone: the line's height is added once, so the pictures keep the height they were left at.
    QSettings settings;
    QSize size = this->size();
    if (!settings.value(statusLineKey()).toBool()) size.rheight() += statusHeight();
    // Never smaller than the window's least size (which leaves room for the status line), never
    // larger than the screen it comes back to.
    size = size.expandedTo(minimumSize());
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
      size = size.boundedTo(screen->availableGeometry().size()).expandedTo(minimumSize());
    if (size != this->size()) resize(size);
    // A kept place may lie (almost) off every screen (another monitor then, or a hostile value):
    // it comes back as far as a drag of the ground may take the window, by the same rule.
    move(keptOnScreen(pos()));
  } else {
    const TwipRect& place = model_->place();
    resize(figureWindowSize(*model_) + QSize(0, statusHeight()));
    QRect wanted(QPoint(px(place.left), px(place.top)), size());
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      // Fully onto the screen where it can be; the top-left corner wins on a smaller screen.
      const QRect room = screen->availableGeometry();
      wanted.moveLeft(std::max(room.left(), std::min(wanted.left(), room.right() + 1 - wanted.width())));
      wanted.moveTop(std::max(room.top(), std::min(wanted.top(), room.bottom() + 1 - wanted.height())));
    }
    move(wanted.topLeft());
  }
  placing_ = false;
}

void FigureWindowView::rememberPlace() {
  if (placing_ || !placed_ || !isVisible()) return;
  QSettings settings;
  settings.setValue(placeKey(), saveGeometry());
  settings.setValue(statusLineKey(), true);
}

void FigureWindowView::forgetPlace() {
  QSettings settings;
  settings.remove(placeKey());
  settings.remove(statusLineKey());
}

void FigureWindowView::setBusy(bool busy) {
  busy_ = busy;
  for (PictureView* picture : pictures_) picture->setFrozen(busy);
}

void FigureWindowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFigureChrome(painter, *model_, contentSize());
  // The status line's ground, below the designed window.
  painter.fillRect(QRect(0, contentSize().height(), width(), height() - contentSize().height()),
                   QColor::fromRgb(kWindowGrey));
  painter.setPen(QColor::fromRgb(kWindowGrey).darker(140));
  painter.drawLine(0, contentSize().height(), width(), contentSize().height());
}

void FigureWindowView::resizeEvent(QResizeEvent* event) {
  for (int n = 1; n <= pictureCount(); ++n) {
    pictures_[n - 1]->setGeometry(figurePlace(*model_, model_->picture_place(n), contentSize()));
  }
  placeStatus();
  QWidget::resizeEvent(event);
  rememberPlace();
}

void FigureWindowView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  rememberPlace();
}

void FigureWindowView::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      emit turnRequested(-kTurnStep, 0);
      break;
    case Qt::Key_Right:
      emit turnRequested(kTurnStep, 0);
      break;
    case Qt::Key_Up:
      emit turnRequested(0, -kTurnStep);
      break;
    case Qt::Key_Down:
      emit turnRequested(0, kTurnStep);
      break;
    case Qt::Key_Home:
      for (PictureView* picture : pictures_) picture->showWhole();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void FigureWindowView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  dragging_ = true;
  drag_offset_ = event->globalPosition().toPoint() - pos();
  event->accept();
}

void FigureWindowView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  move(keptOnScreen(event->globalPosition().toPoint() - drag_offset_));
  event->accept();
}

QPoint FigureWindowView::keptOnScreen(QPoint wanted) const {
  // The top edge stays on the screen (where a window manager's title bar would be), and a strip
  // of the ground stays in reach on the other three sides, so the window can always be taken back.
  const QScreen* screen = QGuiApplication::screenAt(wanted + QPoint(width() / 2, 0));
  if (screen == nullptr) screen = this->screen();
  if (screen == nullptr) return wanted;
  const QRect room = screen->availableGeometry();
  const int reach = std::min(kGroundInReach, std::min(width(), height()));
  wanted.setX(std::clamp(wanted.x(), room.left() + reach - width(), room.right() + 1 - reach));
  wanted.setY(std::clamp(wanted.y(), room.top(), std::max(room.top(), room.bottom() + 1 - reach)));
  return wanted;
}

void FigureWindowView::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void FigureWindowView::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
    return;
  }
  model_->Unload();
  readout_record_.reset();
  painted_revision_ = model_->revision();
  placed_ = false;
  for (PictureView* picture : pictures_) picture->invalidate();
  event->accept();
}

}  // namespace qbem::ui
