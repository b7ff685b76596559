/*
 * Shows two spin boxes, filled from the constructor's arguments and limited to the ranges of
 * PhaseControl, above OK and Cancel. It stores nothing itself: the caller reads the two getters
 * afterwards.
 */
#include "ui/animation_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

#include "ui/phase_control.h"

namespace qbem::ui {

AnimationDialog::AnimationDialog(int frames_per_cycle, double frames_per_second, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("animationDialog"));
  setWindowTitle(QStringLiteral("Animation"));
  frames_ = new QSpinBox(this);
  frames_->setObjectName(QStringLiteral("framesPerCycle"));
  // The range comes before the value because setValue clamps to the current range, which starts as
  // 0 to 99.
  frames_->setRange(PhaseControl::kFewestFrames, PhaseControl::kMostFrames);
  frames_->setValue(frames_per_cycle);
  frames_->setToolTip(
      QStringLiteral("The phases one cycle of 360 degrees shows, one step of 360 / frames each"));
  fps_ = new QDoubleSpinBox(this);
  fps_->setObjectName(QStringLiteral("framesPerSecond"));
  fps_->setRange(PhaseControl::kSlowestFps, PhaseControl::kFastestFps);
  fps_->setDecimals(1);
  fps_->setSingleStep(1);
  // Rounded to the one decimal set above: 12.34 becomes 12.3, and framesPerSecond returns that.
  fps_->setValue(frames_per_second);
  fps_->setToolTip(QStringLiteral("The pace of Play and of the animated picture Save Animation As writes"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Frames per cycle"), frames_);
  form->addRow(QStringLiteral("Frames per second"), fps_);
  form->addRow(buttons);
}

// Reads the live spin box, so after Cancel it still gives the edited number; the dialog's result
// tells whether to use it.
int AnimationDialog::framesPerCycle() const {
  return frames_->value();
}

double AnimationDialog::framesPerSecond() const {
  return fps_->value();
}

}  // namespace qbem::ui
