#pragma once
// CaptionFrame: a captioned frame of the main window (Frame1 .. Frame10), an etched rectangle with
// its caption in a colour of its own. It reports mouse down, move and up over its own surface:
// mouse tracking is on for the frame, and the buttons inside it keep their pointer events to
// themselves (an event a button ignores is not passed on to the frame), so moving over an option
// button inside the frame reports nothing.

#include <QColor>
#include <QString>
#include <QWidget>

namespace qbem::ui {

class CaptionFrame : public QWidget {
  Q_OBJECT

 public:
  CaptionFrame(const QString& caption, const QColor& caption_colour, QWidget* parent);

  const QString& caption() const { return caption_; }
  const QColor& captionColour() const { return caption_colour_; }
  // Keeps the pointer events of a control inside the frame from reaching the frame.
  void keepPointerEvents(QWidget* child);

 signals:
  void pointerEvent();  // mouse down, move or up over the frame's own surface

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString caption_;
  QColor caption_colour_;
};

}  // namespace qbem::ui
