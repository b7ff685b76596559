#pragma once
// Platform: what the main window's commands ask of the desktop — the open-file dialog, the help
// viewer, the About box, Exit, the status bar, a message box and the busy pointer. The Qt view
// implements it; tests use a fake. The commands never block on anything but the file dialog.
//
// The file dialog's state (filter, filter index, title, file name) belongs to the main window's
// CommonDialog1 and is kept by the caller between uses; the platform only shows it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "overview/overview.h"

namespace qbem {

// The help file, shipped beside the program and in its data folder.
inline constexpr std::string_view kHelpFileName = "qbem.hlp";

// CommonDialog1: what the window's one file dialog keeps from one use to the next.
struct FileDialogState {
  std::string Filter;   // pairs of description and pattern, each followed by "|"
  int FilterIndex = 1;  // 1-based index of the preselected pair
  std::string DialogTitle = "Parameter File Open";
  std::string FileName;  // the name last chosen (shown again at the next use)
};

// The pairs of a filter: "All Files (*.*)|*.*|Files (*.ex)|*.ex|" gives
// {"All Files (*.*)", "*.*"}, {"Files (*.ex)", "*.ex"}. Patterns separate alternatives with ";".
std::vector<std::pair<std::string, std::string>> SplitFilter(std::string_view filter);

class Platform : public OverviewHooks {
 public:
  // Shows the open-file dialog with the given state; returns the chosen path, or nullopt when the
  // user cancelled. (SetBusyPointer and Progress come from OverviewHooks.)
  virtual std::optional<std::string> ShowOpenDialog(const FileDialogState& dialog) = 0;
  // Opens the help file (named without a folder) at its contents. The result is not looked at.
  virtual void ShowHelpContents(const std::string& help_file) = 0;
  // Shows the About box modeless, or brings it to the front when it is open.
  virtual void ShowAbout() = 0;
  // Ends the system at once: every window closes, nothing is saved or asked.
  virtual void Exit() = 0;
  // One line in the main window's status bar (no dialog).
  virtual void ShowStatus(const std::string& message) = 0;
  // A message box with an OK button; asks nothing.
  virtual void ShowMessage(const std::string& message) = 0;
  // A folder dialog titled `title` that opens in `start` (empty: where it was last); with a
  // `problem`, that is shown first and the user may decline. Nullopt on a cancel.
  virtual std::optional<std::string> ChooseFolder(const std::string& /*title*/, const std::string& /*start*/,
                                                  const std::string& /*problem*/ = "") {
    return std::nullopt;
  }
  // A list to pick one item from (the fields of a container file); nullopt on a cancel.
  virtual std::optional<std::string> ChooseItem(const std::string& /*title*/, const std::string& /*label*/,
                                                const std::vector<std::string>& /*items*/) {
    return std::nullopt;
  }
  // A save-file dialog titled `title`, proposing `proposed`, with a filter as FileDialogState's;
  // the chosen path, or nullopt on a cancel.
  virtual std::optional<std::string> ShowSaveDialog(const std::string& /*title*/,
                                                    const std::string& /*proposed*/,
                                                    std::string_view /*filter*/) {
    return std::nullopt;
  }
  // File > "Export Data...": the folder of the data exports. The viewer's dialog also holds the
  // check box that decides whether exporting runs leave a gnuplot script beside each XY data file
  // (WritesGnuplotScripts, off unless the user checked it).
  virtual std::optional<std::string> ChooseExportFolder(const std::string& start) {
    return ChooseFolder("Export Data", start);
  }
};

}  // namespace qbem
