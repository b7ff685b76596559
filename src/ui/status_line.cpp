#include "ui/status_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTextOption>

namespace qbem::ui {
namespace {

constexpr int kMargin = 3;  // pixels left and right of the text

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statusLine"));
  // Any width: the text is fitted to the room the status bar gives, never the bar to the text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize StatusLine::sizeHint() const {
  return {1, kLines * fontMetrics().lineSpacing() + 2};
}

QSize StatusLine::minimumSizeHint() const {
  return sizeHint();
}

int StatusLine::room() const {
  // Before the window is first laid out the line has no width of its own yet: the status bar's
  // is what it will get.
  const int own = width() > 1 || parentWidget() == nullptr ? width() : parentWidget()->width() - 8;
  return std::max(1, own - 2 * kMargin);
}

bool StatusLine::showText(const QString& message) {
  message_ = message;
  layOut();
  return fits_;
}

void StatusLine::layOut() {
  shown_.clear();
  fits_ = true;
  QTextLayout layout(message_, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(room());
    if (shown_.size() == kLines) {
      fits_ = false;
      break;
    }
    shown_ << message_.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  // A line break in the message counts as running past the line.
  for (const QString& line : shown_) {
    if (line.contains(QLatin1Char('\n'))) fits_ = false;
  }
  if (!fits_) {
    // The last line shows where the message goes on.
    const int last = static_cast<int>(shown_.size()) - 1;
    QString rest = message_.mid(static_cast<int>(shown_.mid(0, last).join(QString()).size()));
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (int k = 0; k < last; ++k) shown_[k].replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown_[last] = fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, room());
    if (!shown_[last].endsWith(QChar(0x2026))) shown_[last] += QChar(0x2026);
  }
  setToolTip(fits_ ? QString() : message_);
  update();
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const int spacing = fontMetrics().lineSpacing();
  for (int k = 0; k < shown_.size(); ++k) {
    painter.drawText(QRect(kMargin, 1 + k * spacing, room(), spacing), Qt::AlignLeft | Qt::AlignVCenter,
                     shown_[k].trimmed());
  }
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

}  // namespace qbem::ui
