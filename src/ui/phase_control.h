#pragma once
// PhaseControl: the quantity "Phase angle" (a check box that shows arg(E) in place of the quantity
// of the frame "View"), the phase of the cycle that "Real part" shows, as a box and a slider
// (whole degrees, 0 to 359, turning round), and the Play/Pause button of its animation. The
// phase angle, the phase and the animation's frames per cycle and frame rate are view settings,
// kept in the viewer's own settings, never in a parameter file, whose View fields hold four
// quantities only.

#include <QWidget>

class QCheckBox;
class QSlider;
class QSpinBox;
class QToolButton;

namespace qbem::ui {

class PhaseControl : public QWidget {
  Q_OBJECT

 public:
  // The bounds of the animation's pace; a stored value beyond them is taken at the nearer one.
  static constexpr int kFewestFrames = 1, kMostFrames = 360;
  static constexpr double kSlowestFps = 0.1, kFastestFps = 100, kDefaultFps = 12;

  explicit PhaseControl(QWidget* parent = nullptr);

  bool phaseAngle() const;
  // Shows and stores whether "Phase angle" is the quantity shown, and tells the window, when it differs.
  void setPhaseAngle(bool on);
  double phase() const;
  // Shows and stores `degrees` (folded into 0..360) and tells the window, when it differs.
  void setPhase(double degrees);
  // The next frame of the animation: one step of 360 / frames degrees on.
  void step();
  int framesPerCycle() const { return frames_; }
  double framesPerSecond() const { return fps_; }
  // Stores the pace and tells the window, which restarts a running Play at the new rate.
  void setAnimation(int frames_per_cycle, double frames_per_second);
  bool playing() const { return playing_; }
  void setPlaying(bool playing);

 signals:
  void phaseChanged(double degrees);
  void phaseAngleChanged(bool on);
  void playingChanged(bool playing);
  void animationChanged();

 private:
  QCheckBox* angle_ = nullptr;
  QSpinBox* box_ = nullptr;
  QSlider* slider_ = nullptr;
  QToolButton* play_ = nullptr;
  int frames_ = 24;
  double fps_ = kDefaultFps;
  bool playing_ = false;
  int last_told_ = -1;  // the phase the window was last told of
};

}  // namespace qbem::ui
