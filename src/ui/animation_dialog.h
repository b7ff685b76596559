#pragma once
// AnimationDialog: the pace of Play and of Save Animation As, as frames per cycle (how many
// phases one turn of 360 degrees shows) and frames per second. The window keeps both in the
// viewer's own settings through PhaseControl::setAnimation, never in a parameter file.

#include <QDialog>

class QDoubleSpinBox;
class QSpinBox;

namespace qbem::ui {

class AnimationDialog : public QDialog {
  Q_OBJECT

 public:
  AnimationDialog(int frames_per_cycle, double frames_per_second, QWidget* parent = nullptr);

  int framesPerCycle() const;
  double framesPerSecond() const;

 private:
  QSpinBox* frames_ = nullptr;
  QDoubleSpinBox* fps_ = nullptr;
};

}  // namespace qbem::ui
