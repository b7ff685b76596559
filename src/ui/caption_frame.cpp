/*
 * Paints an etched border broken by a caption, and turns each mouse press, move and release that
 * reaches the frame into the same pointerEvent signal, accepting the event so that it goes no
 * further up.
 */
#include "ui/caption_frame.h"

#include <QMouseEvent>
#include <QPainter>

namespace qbem::ui {

CaptionFrame::CaptionFrame(const QString& caption, const QColor& caption_colour, QWidget* parent)
    : QWidget(parent), caption_(caption), caption_colour_(caption_colour) {
  // Without tracking, Qt sends move events only while a button is held.
  setMouseTracking(true);
}

void CaptionFrame::keepPointerEvents(QWidget* child) {
  child->setAttribute(Qt::WA_NoMousePropagation);
}

void CaptionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  const int line_y = metrics.height() / 2;
  // The etched border: a dark line with a light one beside it.
  const QRect outer = rect().adjusted(0, line_y, -2, -2);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(outer);
  painter.setPen(palette().color(QPalette::Light));
  // drawRect reaches one pixel past the rectangle's width, so the dark line ends at width - 2 and
  // this one at width - 1, the last column.
  painter.drawRect(outer.translated(1, 1));
  if (caption_.isEmpty()) return;
  const QRect caption_rect(7, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
  // Blanks the border behind the caption, so it must follow both rectangles and precede the text.
  painter.fillRect(caption_rect, palette().color(QPalette::Window));
  painter.setPen(caption_colour_);
  painter.drawText(caption_rect, Qt::AlignCenter, caption_);
}

void CaptionFrame::mousePressEvent(QMouseEvent* event) {
  emit pointerEvent();
  event->accept();
}

void CaptionFrame::mouseMoveEvent(QMouseEvent* event) {
  emit pointerEvent();
  event->accept();
}

void CaptionFrame::mouseReleaseEvent(QMouseEvent* event) {
  emit pointerEvent();
  event->accept();
}

}  // namespace qbem::ui
