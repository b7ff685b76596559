#pragma once
// The help: the help file "qbem.hlp" (HTML) in a small window of its own. The file is looked for
// beside the executable, then in the installed data folder; when it is in neither place, the
// window says so and where it looked. Nothing else reports a missing help file.

#include <QString>
#include <QStringList>
#include <QWidget>

#include "mainwindow/platform.h"

class QTextBrowser;

namespace qbem::ui {

// Where the help file is looked for, in order.
QStringList helpFileCandidates(const QString& file_name);
// The first candidate that exists, or an empty string.
QString findHelpFile(const QString& file_name);

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  // `owner` is the window beside which the help first opens; the help is a window of its own.
  explicit HelpViewer(QWidget* owner = nullptr);

  // Opens the help file at its contents and brings the window to the front.
  void showContents(const QString& file_name = QString::fromLatin1(kHelpFileName.data(),
                                                                   kHelpFileName.size()));
  QTextBrowser* browser() const { return browser_; }
  // The file shown, or empty when it was not found.
  const QString& helpFile() const { return help_file_; }

 private:
  QTextBrowser* browser_;
  QString help_file_;
  QWidget* owner_;
  bool placed_ = false;
};

}  // namespace qbem::ui
