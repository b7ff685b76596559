// The main window's side of the phase, its animation and the cuts.
//
// Phase frames. A change of the phase (its box, its slider, a step of Play) asks for one frame of
// the shown figure window, drawn as a turn's frame is (em_figures.cpp): when the event loop is
// free, in the display mode, with the field kept while the file and its reading settings are
// unchanged, from the coarse copy of a big grid while the changes go on. Changes that come while
// a frame is pending only move the phase, so a slow frame drops the steps in between instead of
// queueing them; Play keeps its pace and shows the phase the cycle has reached.
//
// Cuts. The Cut window keeps the cuts and samples them again after every run and frame
// (syncFigureWindows calls followCuts), so they follow the quantity, the transformation and the
// phase. The contour maps of the shown windows draw the cuts over the picture in the cuts'
// colours, and a marker where the Cut window's pointer is.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <new>

#include "core/error.h"
#include "core/number.h"
#include "mainwindow/cut_exports.h"
#include "mainwindow/data_exports.h"
#include "overview/overview.h"
#include "overview/readout.h"
#include "render/cut_plot.h"
#include "render/figure_export.h"
#include "ui/animation_dialog.h"
#include "ui/cut_window.h"
#include "ui/em_window.h"
#include "ui/figure_window_view.h"
#include "ui/frame_hooks.h"
#include "ui/phase_control.h"
#include "ui/picture_view.h"
#include "ui/status_line.h"
#include "ui/view_settings.h"

namespace qbem::ui {

void EM::createPhaseAndCuts() {
  // At the right end of the toolbar's row, beside its buttons rather than among them.
  auto* toolbar = findChild<QToolBar*>(QStringLiteral("Toolbar2"));
  phase_control_ = new PhaseControl(toolbar);
  phase_control_->adjustSize();
  phase_control_->move(width() - phase_control_->width() - 6,
                       std::max(0, (toolbar->height() - phase_control_->height()) / 2));
  phase_control_->show();
  connect(phase_control_, &PhaseControl::phaseChanged, this, [this] { phaseChanged(); });
  connect(phase_control_, &PhaseControl::phaseAngleChanged, this, [this] { phaseAngleChanged(); });
  showQuantityControls();
  animation_ = new QTimer(this);
  animation_->setObjectName(QStringLiteral("phaseAnimation"));
  connect(animation_, &QTimer::timeout, this, &EM::animationTick);
  const auto pace = [this] {
    if (phase_control_->playing()) {
      animation_->start(static_cast<int>(std::lround(1000 / phase_control_->framesPerSecond())));
    } else {
      animation_->stop();
    }
  };
  connect(phase_control_, &PhaseControl::playingChanged, this, pace);
  connect(phase_control_, &PhaseControl::animationChanged, this, pace);
  cut_window_ = std::make_unique<CutWindow>();
  connect(cut_window_.get(), &CutWindow::markerMoved, this,
          [this](std::optional<std::pair<double, double>> place) { showCutMarker(place); });
}

FieldView EM::FieldViewOfRun() const {
  if (phase_control_ == nullptr) return FieldView{};
  return FieldView{phase_control_->phase(), phase_control_->phaseAngle()};
}

void EM::showQuantityControls() {
  // Normalisation and dB do not apply to an angle: greyed while it is shown, their states kept.
  const bool angle = phase_control_->phaseAngle();
  for (CheckBox box : {CheckBox::chkNormalization, CheckBox::chkDBTransformation})
    check_boxes_[static_cast<int>(box)]->setEnabled(!angle);
  OptionButtonChanged(OptionButton::Option3);
}

void EM::phaseAngleChanged() {
  showQuantityControls();
  // The shown window changes its quantity at once, as a change of the phase redraws it.
  if (running_ || exiting_ || model_.session().PointsX <= 0) return;
  requestFrame(shownFigureMode());
}

FigureMode EM::shownFigureMode() const {
  if (FigureWindowView* chosen = figureWindow(SelectedFigureMode(model_.controls()));
      chosen != nullptr && chosen->isVisible()) {
    return chosen->model().mode();
  }
  for (const auto& view : figure_views_) {
    if (view->isVisible()) return view->model().mode();
  }
  return FigureMode::kTwo;
}

void EM::phaseChanged() {
  // The phase angle of a phasor is the same at every phase of its cycle.
  if (running_ || exiting_ || model_.session().PointsX <= 0 || phase_control_->phaseAngle()) return;
  requestFrame(shownFigureMode());
}

void EM::playOrPause() {
  phase_control_->setPlaying(!phase_control_->playing());
}

void EM::animationTick() {
  if (running_ || exiting_) return;
  phase_control_->step();
}

void EM::saveAnimationAs() {
  if (running_ || model_.session().PointsX <= 0) {
    ShowMessage("No picture to animate yet: run Overview first, then Save Animation As draws its cycle");
    return;
  }
  const std::optional<std::string> folder =
      ChooseFolder("Save Animation As: the folder of its pictures", QDir::currentPath().toStdString(), "");
  if (!folder) return;
  const FigureMode kind = shownFigureMode();
  const double phase = phase_control_->phase();
  beginRun();
  try {
    FrameHooks hooks(WorkerThreads(), FieldView{phase, phase_control_->phaseAngle()});
    const auto draw = [&](double at) {
      hooks.SetFieldView(FieldView{phase + at, phase_control_->phaseAngle()});
      Overview(model_.session(), WithFigureMode(model_.controls(), kind), figures_, OverviewMode::kDisplay,
               &hooks);
      keepReadoutRecord(figureWindow(kind), model_.session());
    };
    const std::vector<std::string> written = writeAnimation(
        figures_,
        PictureFolders{*folder, {}, {}, 0, 0, view_settings_->options(), DataExportName(model_.controls())},
        phase_control_->framesPerCycle(), phase_control_->framesPerSecond(), draw);
    endRun();
    requestFrame(kind);  // back to the phase the control shows
    showStatusLine(
        QStringLiteral("Wrote %1 files into %2").arg(written.size()).arg(QString::fromStdString(*folder)));
  } catch (const Error& e) {
    endRun();
    ShowMessage(e.what());
  } catch (const std::bad_alloc&) {
    // The pictures are encoded outside the runs, which turn a memory failure into their own
    // message: here it is the command's, and the viewer goes on.
    endRun();
    ShowMessage("Cannot write the animation into \"" + *folder +
                "\": there is not enough memory for its pictures; choose fewer frames per cycle");
  }
  syncFigureWindows();
}

void EM::animationSettings() {
  AnimationDialog dialog(phase_control_->framesPerCycle(), phase_control_->framesPerSecond(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  phase_control_->setAnimation(dialog.framesPerCycle(), dialog.framesPerSecond());
}

void EM::addCut(const CutRequest& request) {
  try {
    cut_window_->addCut(request, model_.session());
    followCuts();
    cut_window_->show();
    cut_window_->raise();
  } catch (const Error& e) {
    ShowMessage(e.what());
  }
}

void EM::cutAlongX() {
  addCut(CutRequest{CutPreset::kAlongX});
}

void EM::cutAlongY() {
  addCut(CutRequest{CutPreset::kAlongY});
}

void EM::cutAtAngle() {
  bool ok = false;
  const double degrees = QInputDialog::getDouble(
      this, QStringLiteral("Cut At Angle"), QStringLiteral("Degrees from the x axis, through the centre"), 45,
      -360, 360, 1, &ok);
  if (!ok) return;
  CutRequest request{CutPreset::kAtAngle};
  request.degrees = degrees;
  addCut(request);
}

void EM::cutCircle() {
  const Session& s = model_.session();
  const double room = std::min(static_cast<double>(s.EndX), static_cast<double>(s.EndY)) / 2;
  bool ok = false;
  const double radius = QInputDialog::getDouble(
      this, QStringLiteral("Cut Circle"), QStringLiteral("Radius about the centre, in grid units"),
      std::max(1.0, std::round(room / 2)), 0.001, std::max(room, 0.001), 3, &ok);
  if (!ok) return;
  CutRequest request{CutPreset::kCircle};
  request.radius = radius;
  addCut(request);
}

void EM::clearCuts() {
  cut_window_->clearCuts();
  followCuts();
}

void EM::cutDrawnOn(FigureMode kind, int picture, QPointF from, QPointF to) {
  if (running_) return;
  const Session& s = model_.session();
  const std::optional<GridPlace> start = MapPlaceAt(s, kind, picture, from.x(), from.y());
  const std::optional<GridPlace> end = MapPlaceAt(s, kind, picture, to.x(), to.y());
  if (!start || !end) {
    status_line_->showText(QStringLiteral("A cut is drawn with Ctrl and the left button on a contour map"));
    return;
  }
  CutRequest request{CutPreset::kDrawn};
  request.x0 = start->x;
  request.y0 = start->y;
  request.x1 = end->x;
  request.y1 = end->y;
  addCut(request);
}

void EM::followCuts() {
  if (!cut_window_) return;
  const Session& s = model_.session();
  if (!cut_window_->requests().empty()) {
    std::string caption = CutValueCaption(s, model_.controls());
    const double phase = phase_control_->phase();
    if (!s.PhaseAngle && model_.controls().Option4 && !model_.controls().Option6 &&
        !model_.controls().Option3 && phase != 0) {
      caption += " at " + NumberToText(phase) + "°";
    }
    cut_window_->refresh(s, caption);
    cut_window_->setFileStem(QString::fromStdString(DataExportName(model_.controls())));
  }
  showCutMarker(cut_marker_);
}

void EM::showCutMarker(std::optional<std::pair<double, double>> grid_place) {
  cut_marker_ = grid_place;
  const Session& s = model_.session();
  const auto paths = cut_window_->cutPaths();
  for (const auto& view : figure_views_) {
    const FigureMode kind = view->model().mode();
    for (int n = 1; n <= view->model().picture_count(); ++n) {
      PictureView::Overlay overlay;
      for (std::size_t k = 0; k < paths.size(); ++k) {
        QPolygonF line;
        for (const auto& [x, y] : paths[k]) {
          if (const std::optional<GridPlace> at = MapUserPoint(s, kind, n, x, y))
            line << QPointF(at->x, at->y);
        }
        if (!line.isEmpty()) overlay.lines.emplace_back(cutColour(static_cast<int>(k)), line);
      }
      if (grid_place) {
        if (const std::optional<GridPlace> at =
                MapUserPoint(s, kind, n, grid_place->first, grid_place->second)) {
          overlay.marker = QPointF(at->x, at->y);
        }
      }
      if (!overlay.lines.empty() || overlay.marker || !view->pictureView(n)->overlay().lines.empty() ||
          view->pictureView(n)->overlay().marker) {
        view->pictureView(n)->setOverlay(std::move(overlay));
      }
    }
  }
}

}  // namespace qbem::ui
