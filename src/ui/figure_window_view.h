#pragma once
// FigureWindowView: the Qt window of SingleFig, DoubleFigs or SixFigs. It paints its FigureWindow
// model: the grey ground, the frames, the labels, and one PictureView per picture. sync() brings
// the window in line with the model (shown or hidden, labels, pictures, pointer); closing the
// window unloads the model, so the next run loads it again with its load scales and its labels'
// first captions, and the window comes back at its first place.

#include <QWidget>
#include <vector>

#include "overview/figures.h"

namespace qbem::ui {

class PictureView;

class FigureWindowView : public QWidget {
  Q_OBJECT

 public:
  explicit FigureWindowView(FigureWindow& model, QWidget* parent = nullptr);

  FigureWindow& model() { return *model_; }
  PictureView* pictureView(int n) { return pictures_[n - 1]; }
  // The caption a label shows now.
  QString labelText(const QString& name) const;

  // Follows the model: shows the window when the model is shown, repaints what changed.
  void sync();
  // While a command runs the window cannot be closed, and its pictures keep showing what they
  // showed before, until sync() after the command.
  void setBusy(bool busy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  FigureWindow* model_;
  std::vector<PictureView*> pictures_;
  uint64_t painted_revision_ = 0;
  bool placed_ = false;
  bool busy_ = false;
};

}  // namespace qbem::ui
