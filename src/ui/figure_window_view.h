#pragma once
// FigureWindowView: the Qt window of SingleFig, DoubleFigs or SixFigs. It paints its FigureWindow
// model: the grey ground, the frames, the labels, and one PictureView per picture. sync() brings
// the window in line with the model (shown or hidden, labels, pictures, pointer); closing the
// window unloads the model, so the next run loads it again with its load scales and its labels'
// first captions.
//
// The window can be resized: the pictures and frames stretch with it, the labels move along. It
// first appears at its designed place, moved onto the screen where that place lies partly off it;
// once the user has moved or resized it, it comes back where the user left it (kept in the
// viewer's settings), also after it was closed, as far onto the screen as a drag of its ground may
// take it; a place kept before the window had its status line comes back a status line taller. Showing it
// does not take the keyboard focus. The arrow keys turn the view by kTurnStep degrees; Home shows every
// picture whole again. A left drag on the grey ground moves the window, also where no window manager gives it
// a title bar; the drag keeps its top edge on the screen and a part of it in reach.
//
// Below the designed window a status line of its own shows the readout of the point under the
// pointer (wrapped, never cut) and, while a long run goes on, its progress and a Cancel button, so
// neither depends on where the main window's status bar lies.

#include <QWidget>
#include <memory>
#include <vector>

class QProgressBar;
class QPushButton;

#include "overview/figures.h"
#include "ui/readout_record.h"

namespace qbem::ui {

class PictureView;
class StatusLine;

class FigureWindowView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kTurnStep = 5;
  // How much of the window a drag of its ground leaves on the screen at the least, in pixels.
  static constexpr int kGroundInReach = 48;

  explicit FigureWindowView(FigureWindow& model, QWidget* parent = nullptr);

  FigureWindow& model() { return *model_; }
  PictureView* pictureView(int n) { return pictures_[n - 1]; }
  int pictureCount() const { return static_cast<int>(pictures_.size()); }
  // The window's own status line, its progress bar and Cancel button (hidden but during a run).
  StatusLine* statusLine() const { return status_line_; }
  QProgressBar* progressBar() const { return progress_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The readout of the point under the pointer; empty clears it.
  void showReadout(const QString& text);
  // A long run's progress (0 to 1) with its Cancel button; hideProgress() after the run.
  void showProgress(double fraction);
  void hideProgress();
  // The size of the designed window at the window's size: the window less its status line.
  QSize contentSize() const;
  int statusHeight() const;
  // The caption a label shows now.
  QString labelText(const QString& name) const;

  // Follows the model: shows the window when the model is shown, repaints what changed.
  void sync();
  // While a command runs the window cannot be closed, and its pictures keep showing what they
  // showed before, until sync() after the command.
  void setBusy(bool busy);
  // Forgets the place the user left the window at; the next showing after a close uses the
  // designed place.
  void forgetPlace();
  // What the readout of the window's pictures reads: the record of the run that drew them (null
  // before one did, and after the window was closed), and the model's revision it was taken at.
  const ReadoutRecord* readoutRecord() const { return readout_record_.get(); }
  uint64_t readoutRevision() const { return readout_revision_; }
  // Hands the record over (the window has none until the next setReadoutRecord), so that a new
  // one may be written into its memory (takeReadoutRecord).
  std::shared_ptr<const ReadoutRecord> releaseReadoutRecord() { return std::move(readout_record_); }
  void setReadoutRecord(std::shared_ptr<const ReadoutRecord> record) {
    readout_record_ = std::move(record);
    readout_revision_ = model_->revision();
  }
  // The names Save Picture As proposes: <stem>-<window>-<n> ("te11ex-double-1"), by
  // PictureName (mainwindow/picture_names.h).
  void setPictureNames(const QString& stem);

 signals:
  // A drag in a wireframe picture or an arrow key asks to turn the view by these degrees.
  void turnRequested(double d_azimuth, double d_elevation);
  // The pointer is over picture n at these user coordinates; `reach` is a few pixels in user units.
  void pointerOver(int picture, QPointF user_point, double reach);
  void pointerLeft();
  // A Ctrl+left drag in picture n from `from` to `to`, user coordinates.
  void cutDrawn(int picture, QPointF from, QPointF to);
  // The Cancel button beside the progress was pressed.
  void cancelRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void placeOnScreen();
  // Where a drag of the ground, or a kept place, may take the window's top-left corner: at least
  // partly on a screen.
  QPoint keptOnScreen(QPoint wanted) const;
  void rememberPlace();
  QString placeKey() const;
  // Set beside the kept place by this version: the place's height includes the status line.
  QString statusLineKey() const;

  void placeStatus();

  FigureWindow* model_;
  std::vector<PictureView*> pictures_;
  StatusLine* status_line_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::shared_ptr<const ReadoutRecord> readout_record_;
  uint64_t readout_revision_ = 0;
  uint64_t painted_revision_ = 0;
  bool placed_ = false;
  bool placing_ = false;
  bool busy_ = false;
  bool dragging_ = false;
  QPoint drag_offset_;  // pointer's global position minus the window's position at the press
};

}  // namespace qbem::ui
