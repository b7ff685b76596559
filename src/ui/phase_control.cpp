/*
 * Keeps one phase, in whole degrees, equal in a spin box and a slider, and holds the pace and Play
 * state of an animation. The box, the slider and step() all go through setPhase(), which stores
 * the value and emits phaseChanged. There is no timer here: Play flips a flag and emits
 * playingChanged, and the phase moves on when step() is called.
 */
#include "ui/phase_control.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/phase.h"

namespace qbem::ui {
namespace {

constexpr char kPhaseKey[] = "view/phase";
constexpr char kPhaseAngleKey[] = "view/phaseAngle";
constexpr char kFramesKey[] = "view/animationFrames";
constexpr char kFpsKey[] = "view/animationFps";

// A frame rate within the bounds; one that is not a number gives the default.
double paceOf(double frames_per_second) {
  // std::clamp would hand a NaN back, since comparisons with it are false, so it is caught first.
  if (std::isnan(frames_per_second)) return PhaseControl::kDefaultFps;
  return std::clamp(frames_per_second, PhaseControl::kSlowestFps, PhaseControl::kFastestFps);
}

}  // namespace

PhaseControl::PhaseControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("phaseControl"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  angle_ = new QCheckBox(QStringLiteral("Phase angle"), this);
  angle_->setObjectName(QStringLiteral("phaseAngle"));
  angle_->setToolTip(
      QStringLiteral("Show arg(E) in degrees in place of the quantity of the frame \"View\", where the "
                     "amplitude reaches the lower cutoff (or 1 %) of its maximum"));
  auto* label = new QLabel(QStringLiteral("Phase"), this);
  box_ = new QSpinBox(this);
  box_->setObjectName(QStringLiteral("phaseBox"));
  box_->setRange(0, 359);
  box_->setWrapping(true);
  box_->setSuffix(QStringLiteral("°"));
  box_->setToolTip(QStringLiteral("The phase of the cycle that \"Real part\" shows: Re(E e^(j phase))"));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("phaseSlider"));
  slider_->setRange(0, 359);
  slider_->setFixedWidth(120);
  slider_->setToolTip(box_->toolTip());
  play_ = new QToolButton(this);
  play_->setObjectName(QStringLiteral("phasePlay"));
  play_->setText(QStringLiteral("Play"));
  play_->setToolTip(QStringLiteral("Play or pause the cycle (Ctrl+P)"));
  layout->addWidget(angle_);
  layout->addSpacing(6);
  layout->addWidget(label);
  layout->addWidget(box_);
  layout->addWidget(slider_);
  layout->addWidget(play_);

  // The stored values are put in before the connects below, so restoring them neither emits nor
  // writes the settings back. last_told_ stays -1, so the first setPhase() emits even for the
  // restored phase.
  const QSettings settings;
  frames_ = std::clamp(settings.value(QLatin1String(kFramesKey), kDefaultAnimationFrames).toInt(),
                       kFewestFrames, kMostFrames);
  fps_ = paceOf(settings.value(QLatin1String(kFpsKey), kDefaultFps).toDouble());
  const double stored = FoldedPhase(settings.value(QLatin1String(kPhaseKey), 0.0).toDouble());
  box_->setValue(static_cast<int>(std::lround(stored)) % 360);
  slider_->setValue(box_->value());
  angle_->setChecked(settings.value(QLatin1String(kPhaseAngleKey), false).toBool());

  connect(box_, &QSpinBox::valueChanged, this, [this](int value) { setPhase(value); });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) { setPhase(value); });
  connect(play_, &QToolButton::clicked, this, [this] { setPlaying(!playing_); });
  connect(angle_, &QCheckBox::toggled, this, [this](bool on) {
    QSettings().setValue(QLatin1String(kPhaseAngleKey), on);
    emit phaseAngleChanged(on);
  });
}

bool PhaseControl::phaseAngle() const {
  return angle_->isChecked();
}

void PhaseControl::setPhaseAngle(bool on) {
  angle_->setChecked(on);  // tells the window through toggled when it changes
}

double PhaseControl::phase() const {
  return box_->value();
}

void PhaseControl::setPhase(double degrees) {
  // Rounding can reach 360, which the remainder turns into 0: 359.7 gives 360 and then 0.
  const int whole = static_cast<int>(std::lround(FoldedPhase(degrees))) % 360;
  // After an edit the box already holds the new value but the slider does not, or the reverse, so
  // both are compared.
  const bool changed = whole != box_->value() || whole != slider_->value();
  {
    // Without the blockers a setValue() that changes the value would emit valueChanged and enter
    // setPhase() again.
    const QSignalBlocker block_box(box_), block_slider(slider_);
    box_->setValue(whole);
    slider_->setValue(whole);
  }
  QSettings().setValue(QLatin1String(kPhaseKey), whole);
  if (changed || whole != last_told_) {
    // Set before the signal, so a slot that calls setPhase() with the same value does not set off
    // another one.
    last_told_ = whole;
    emit phaseChanged(whole);
  }
}

void PhaseControl::step() {
  // 24 frames give 15 degrees a step, and 345 + 15 comes round to 0. kMostFrames keeps the step at
  // 1 degree or more, so rounding cannot swallow it.
  setPhase(phase() + 360.0 / frames_);
}

void PhaseControl::setAnimation(int frames_per_cycle, double frames_per_second) {
  frames_ = std::clamp(frames_per_cycle, kFewestFrames, kMostFrames);
  fps_ = paceOf(frames_per_second);
  QSettings settings;
  settings.setValue(QLatin1String(kFramesKey), frames_);
  settings.setValue(QLatin1String(kFpsKey), fps_);
  emit animationChanged();
}

void PhaseControl::setPlaying(bool playing) {
  if (playing == playing_) return;
  // Changed before the signal, so a slot that asks playing() gets the new state.
  playing_ = playing;
  play_->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  emit playingChanged(playing);
}

}  // namespace qbem::ui
