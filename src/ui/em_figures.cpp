// The main window's side of the figure windows' mouse and keys.
//
// Turning. A drag or an arrow key in a figure window changes the boxes Azimuthal and Elevation
// through the model, as typing would (the elevation kept within -90..90, the azimuth within
// 0..360), and asks for one frame. Frames are drawn when the event loop is free: every move that
// arrives meanwhile only changes the boxes, so a slow frame drops the moves in between instead of
// queueing them. A frame is a display-mode run of the turned window's figure mode that keeps the
// field the last run read while the file and the reading settings are unchanged, so it projects,
// tests visibility and draws; it writes no file.
//
// Coarse frames. A frame of a grid whose full frame takes longer than its budget is drawn from a
// coarse copy of the field (every k-th line, overview/coarse_frame.h) that the main window keeps
// beside the Session; the Session, its field and its view stay as the last full frame left them.
// Once no turn has come for kFullViewDelayMs, the full frame is drawn in place of the coarse one.

#include <QAction>
#include <QPointF>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include "core/error.h"
#include "core/number.h"
#include "overview/overview.h"
#include "overview/readout.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"
#include "ui/frame_hooks.h"
#include "ui/status_line.h"
#include "ui/view_settings.h"

namespace qbem::ui {
namespace {

constexpr int kFullViewDelayMs = 120;

}  // namespace

void EM::connectFigureWindow(FigureWindowView& view) {
  view.addActions(menu_actions_);  // Ctrl+M, F1, Ctrl+B ... work from the figure window too
  const FigureMode kind = view.model().mode();
  connect(&view, &FigureWindowView::turnRequested, this,
          [this, kind](double d_azimuth, double d_elevation) { turnView(kind, d_azimuth, d_elevation); });
  connect(&view, &FigureWindowView::pointerOver, this,
          [this, kind](int picture, QPointF user, double reach) { showReadout(kind, picture, user, reach); });
  connect(&view, &FigureWindowView::cutDrawn, this,
          [this, kind](int picture, QPointF from, QPointF to) { cutDrawnOn(kind, picture, from, to); });
  connect(&view, &FigureWindowView::pointerLeft, this, [&view] { view.showReadout(QString()); });
  connect(&view, &FigureWindowView::cancelRequested, this, &EM::cancelRun);
}

void EM::turnView(FigureMode kind, double d_azimuth, double d_elevation) {
  if (running_ || exiting_) return;
  const Controls& c = model_.controls();
  double azimuth = TextToNumber(c.txtAzimuthal), elevation = TextToNumber(c.txtElevation);
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) return;
  azimuth = std::fmod(azimuth + d_azimuth, 360.0);
  if (azimuth < 0) azimuth += 360;
  elevation = std::clamp(elevation + d_elevation, -90.0, 90.0);
  // Whole tenths, so the boxes show short numbers however the pointer moved.
  azimuth = std::round(azimuth * 10) / 10;
  elevation = std::round(elevation * 10) / 10;
  model_.SetText(TextBox::txtAzimuthal, NumberToText(azimuth));
  model_.SetText(TextBox::txtElevation, NumberToText(elevation));
  requestFrame(kind);
}

void EM::requestFrame(FigureMode kind) {
  turning_kind_ = kind;
  if (!turn_pending_) {
    turn_pending_ = true;
    QTimer::singleShot(0, this, &EM::drawTurnedView);
  }
  if (full_view_ == nullptr) {
    full_view_ = new QTimer(this);
    full_view_->setSingleShot(true);
    full_view_->setInterval(kFullViewDelayMs);
    connect(full_view_, &QTimer::timeout, this, &EM::drawFullView);
  }
  full_view_->start();
}

void EM::drawTurnedView() {
  turn_pending_ = false;
  FigureWindowView* view = figureWindow(turning_kind_);
  if (running_ || exiting_ || view == nullptr || !view->isVisible()) return;
  Session& full = model_.session();
  Session& frame = drag_frames_.FrameSession(full);
  FrameHooks hooks(WorkerThreads(), FieldViewOfRun());
  const auto start = std::chrono::steady_clock::now();
  try {
    Overview(frame, WithFigureMode(model_.controls(), turning_kind_), figures_, OverviewMode::kDisplay,
             &hooks);
    drag_frames_.FrameDrawn(
        frame, full,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    keepReadoutRecord(view, frame);  // a coarse frame is read as it was drawn
  } catch (const Error& e) {
    status_line_->showText(QString::fromStdString(e.what()));  // a drag goes on: no message box
  }
  syncFigureWindows();
}

void EM::drawFullView() {
  if (turn_pending_) {
    full_view_->start();  // a turn is still to be drawn: the full frame comes after it
    return;
  }
  FigureWindowView* view = figureWindow(turning_kind_);
  if (!drag_frames_.CoarseShown() || running_ || exiting_ || view == nullptr || !view->isVisible()) return;
  Session& full = model_.session();
  FrameHooks hooks(WorkerThreads(), FieldViewOfRun());
  const auto start = std::chrono::steady_clock::now();
  try {
    Overview(full, WithFigureMode(model_.controls(), turning_kind_), figures_, OverviewMode::kDisplay,
             &hooks);
    drag_frames_.FrameDrawn(
        full, full,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  } catch (const Error& e) {
    status_line_->showText(QString::fromStdString(e.what()));  // a drag goes on: no message box
  }
  syncFigureWindows();
}

void EM::keepReadoutRecord(FigureWindowView* view, Session& drawn_from) {
  if (view == nullptr) return;
  try {
    view->setReadoutRecord(
        takeReadoutRecord(drawn_from, model_.controls().chkHiddenLine, view->releaseReadoutRecord()));
  } catch (const std::bad_alloc&) {
    view->setReadoutRecord(nullptr);  // no readout rather than one of another run
  }
}

void EM::showReadout(FigureMode kind, int picture, QPointF user, double reach) {
  FigureWindowView* view = figureWindow(kind);
  if (running_ || view == nullptr) return;
  // The session as the run that drew the window's pictures left it, not as it stands now: a run
  // that failed since, or a box edited since, does not change what the pictures show.
  const ReadoutRecord* record = view->readoutRecord();
  if (record == nullptr) {
    view->showReadout(QString());
    return;
  }
  const Session& s = record->drawn_from;
  const std::optional<PointReadout> readout =
      ReadoutAt(s, kind, picture, user.x(), user.y(), reach, record->hidden_line);
  if (!readout) {
    view->showReadout(QString());
    return;
  }
  // With the view option "Axes" the place is given in the units the axes number the map in: those
  // of the window's map, as the run that drew it left them.
  const MapDescription* map = nullptr;
  if (view_settings_->options().axes) {
    for (int n = 1; n <= view->pictureCount() && map == nullptr; ++n)
      map = view->model().PeekPicture(n).map();
  }
  view->showReadout(QString::fromStdString(
      ReadoutText(s, *readout, map ? &map->x_axis : nullptr, map ? &map->y_axis : nullptr)));
}

}  // namespace qbem::ui
