// The main window's ways into a mode's files and into comparing two fields: Find/Overview > Mode...
// and Compare With..., and `qbem FILE --mode-view`.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include "core/box_path.h"
#include "core/error.h"
#include "ui/compare_window.h"
#include "ui/em_window.h"
#include "ui/mode_window.h"
#include "ui/phase_control.h"
#include "ui/status_line.h"

namespace qbem::ui {
namespace {

// The quantity the frame "View" selects, tested in the order the reading tests it.
FieldQuantity SelectedQuantity(const Controls& c) {
  if (c.Option6) return FieldQuantity::kIntensity;
  if (c.Option4) return FieldQuantity::kRealPart;
  if (c.Option5) return FieldQuantity::kImaginaryPart;
  return FieldQuantity::kAmplitude;
}

}  // namespace

void EM::showModeWindow(const QString& path) {
  if (!mode_window_) {
    mode_window_ = std::make_unique<ModeWindow>();
    // The Mode window follows the main window's phase and its Play; its own slider and Animate
    // turn it alone.
    if (phase_control_ != nullptr) {
      connect(phase_control_, &PhaseControl::phaseChanged, mode_window_.get(),
              [this](double degrees) { mode_window_->setPhase(degrees); });
    }
  }
  try {
    mode_window_->showMode(QFile::encodeName(path).toStdString(), SelectedQuantity(model_.controls()));
  } catch (const Error& e) {
    ShowMessage(std::string("Mode: ") + e.what());
    return;
  }
  if (phase_control_ != nullptr) mode_window_->setPhase(phase_control_->phase());
  mode_window_->show();
  mode_window_->raise();
  const std::vector<ModeMatch>& best = mode_window_->closestModes();
  if (!best.empty())
    showStatusLine(QStringLiteral("Closest mode: ") + QString::fromStdString(MatchLine(best[0])));
}

void EM::noteClosestMode() {
  const std::string input = ResolveBoxPath(model_.controls().txtInputFileName, model_.session().BaseFolder);
  if (input.empty()) return;
  const QString before = status_line_->message();
  QPointer<EM> window(this);
  // The worker reads the files itself and owns all it reads; the main thread gets the one line.
  QThreadPool::globalInstance()->start([window, input, before] {
    std::string best;
    try {
      const std::vector<ModeMatch> matches = IdentifyModeFields(ReadModeFields(input));
      if (!matches.empty()) best = MatchLine(matches.front());
    } catch (...) {
      return;  // a field that cannot be read again, or no mode: nothing to say
    }
    if (best.empty()) return;
    QMetaObject::invokeMethod(
        qApp,
        [window, before, best] {
          if (window.isNull() || window->exiting_ || window->status_line_->message() != before) return;
          const QString note = QStringLiteral("Closest mode: ") + QString::fromStdString(best);
          window->showStatusLine(before.isEmpty() ? note : before + QStringLiteral("; ") + note);
        },
        Qt::QueuedConnection);
  });
}

void EM::openModeWindow() {
  const std::string input = ResolveBoxPath(model_.controls().txtInputFileName, model_.session().BaseFolder);
  if (input.empty()) {
    ShowMessage(
        "Mode: no field data file is named in the box \"Input File Name\"; choose one with Find File Name");
    return;
  }
  showModeWindow(QFile::decodeName(QByteArray::fromStdString(input)));
}

void EM::compareWithFile(const QString& other) {
  const std::string input = ResolveBoxPath(model_.controls().txtInputFileName, model_.session().BaseFolder);
  if (input.empty()) {
    ShowMessage(
        "Compare With: no field data file is named in the box \"Input File Name\"; choose one with Find File "
        "Name");
    return;
  }
  if (!compare_window_) compare_window_ = std::make_unique<CompareWindow>();
  try {
    compare_window_->compare(input, QFile::encodeName(other).toStdString());
  } catch (const Error& e) {
    ShowMessage(std::string("Compare With: ") + e.what());
    return;
  }
  compare_window_->show();
  compare_window_->raise();
  showStatusLine(compare_window_->figuresText());
}

void EM::compareWith() {
  const std::string input = ResolveBoxPath(model_.controls().txtInputFileName, model_.session().BaseFolder);
  const QString start = input.empty() ? QString() : QFileInfo(QString::fromStdString(input)).absolutePath();
  const QString other = QFileDialog::getOpenFileName(this, QStringLiteral("Compare With"), start);
  if (other.isEmpty()) return;
  compareWithFile(other);
}

}  // namespace qbem::ui
