#pragma once
// CommonDialog1: the main window's one open-file dialog. One QFileDialog object lives as long as
// the window, so besides the filter, filter index, title and file name that the commands keep in
// FileDialogState, it also keeps its folder and history between uses. Until a file has been
// chosen it opens in the bundled samples folder, so a first Find File Name finds field data.
//
// A name typed into its name box that is a file, absolute or relative to the folder shown, is the
// one chosen, whatever the list still has selected. Its Type column names this system's own files
// by what they hold, and its Size, Type and Date columns are always as wide as their texts.
//
// A filter comes in pairs of description and pattern ("All Files (*.*)|*.*|..."). The dialog
// shows each description as it stands and matches its patterns in either letter case ("*.*"
// matches every name, with or without a dot).

#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "mainwindow/platform.h"

namespace qbem::ui {

// The Qt name filters for a filter of description|pattern pairs.
QStringList nameFiltersFor(const std::string& filter);
// The dialog's Type column for this system's own files ("Field data (Ex)", "Parameter file",
// "XY data", "GraphP parameters"); empty for any other file or a folder.
QString fileTypeName(const QFileInfo& info);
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
  std::unique_ptr<QAbstractFileIconProvider> types_;  // outlives the dialog, which only borrows it
  bool chosen_ = false;
};

}  // namespace qbem::ui
