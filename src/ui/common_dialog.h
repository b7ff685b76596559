#pragma once
// CommonDialog1: the main window's one open-file dialog. One QFileDialog object lives as long as
// the window, so besides the filter, filter index, title and file name that the commands keep in
// FileDialogState, it also keeps its folder and history between uses. Until a file has been
// chosen it opens in the bundled samples folder, so a first Find File Name finds field data.
//
// A filter comes in pairs of description and pattern ("All Files (*.*)|*.*|..."). The dialog
// shows each description as it stands and matches its patterns in either letter case ("*.*"
// matches every name, with or without a dot).

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "mainwindow/platform.h"

namespace qbem::ui {

// The Qt name filters for a filter of description|pattern pairs.
QStringList nameFiltersFor(const std::string& filter);
// The folder of the bundled samples: beside the executable, in the installed data folder, or
// in the source tree; empty when there is none.
QString samplesFolder();

class CommonDialog {
 public:
  explicit CommonDialog(QWidget* parent);
  ~CommonDialog();
  CommonDialog(const CommonDialog&) = delete;
  CommonDialog& operator=(const CommonDialog&) = delete;

  // Shows the dialog modal with the given state; the chosen path, or nullopt after a cancel.
  std::optional<std::string> showOpen(const FileDialogState& state);
  QFileDialog* dialog() const { return dialog_; }

 private:
  QPointer<QFileDialog> dialog_;
  bool chosen_ = false;
};

}  // namespace qbem::ui
