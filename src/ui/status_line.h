#pragma once
// StatusLine: the text of the main window's status bar, which never ends cut off at the window's
// edge. It has room for two lines and wraps a message at its blanks, or inside a word (a long
// path) where a word is wider than the line. A message that needs more than the two lines shows
// its start and an ellipsis, keeps the whole text in its tooltip, and tells its caller, which
// shows it whole in a message box as well. A message stays until the next one replaces it:
// pointing at a menu or a toolbar button does not take it away.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace qbem::ui {

class StatusLine : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLines = 2;

  explicit StatusLine(QWidget* parent = nullptr);

  // Shows `message` (empty to clear the line). False when it needs more than kLines lines: the
  // line then shows its start, and the tooltip the whole message.
  bool showText(const QString& message);
  // The whole message last shown, whatever the line has room for.
  const QString& message() const { return message_; }
  // The lines as they stand on the status bar.
  const QStringList& shownLines() const { return shown_; }
  // Whether the whole message is shown.
  bool fits() const { return fits_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int room() const;
  void layOut();

  QString message_;
  QStringList shown_;
  bool fits_ = true;
};

}  // namespace qbem::ui
