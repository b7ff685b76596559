#pragma once
// The help: the help file "qbem.hlp" (HTML) in a small window of its own. The file is looked for
// beside the executable, then in the installed data folder; when it is in neither place, the
// window says so and where it looked. Nothing else reports a missing help file.

#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

namespace qbem::ui {

inline constexpr char kHelpFileName[] = "qbem.hlp";

// Where the help file is looked for, in order.
QStringList helpFileCandidates(const QString& file_name);
// The first candidate that exists, or an empty string.
QString findHelpFile(const QString& file_name);

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  // Opens the help file at its contents and brings the window to the front.
  void showContents(const QString& file_name = QString::fromLatin1(kHelpFileName));
  QTextBrowser* browser() const { return browser_; }
  // The file shown, or empty when it was not found.
  const QString& helpFile() const { return help_file_; }

 private:
  QTextBrowser* browser_;
  QString help_file_;
  bool placed_ = false;
};

}  // namespace qbem::ui
