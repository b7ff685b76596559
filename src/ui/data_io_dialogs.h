#pragma once
// The dialogs of the main window's data commands: a folder (another place for output files, the
// folder of the data exports) and a file name to save under (File > "Save As...").

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace qbem::ui {

// With a `problem`, a question box states it first and offers "Choose Folder..." or Cancel.
std::optional<std::string> chooseFolder(QWidget* parent, const std::string& title, const std::string& start,
                                        const std::string& problem);

// File > "Export Data...": a folder, with the check box "gnuplot scripts" under it, which comes
// in as `scripts` and, unless the user cancels, goes out as the user left it.
std::optional<std::string> chooseExportFolder(QWidget* parent, const std::string& start, bool& scripts);

// `filter` in the main window's form: "Parameter Files (*.plc)|*.plc|" pairs.
std::optional<std::string> chooseSaveFile(QWidget* parent, const std::string& title,
                                          const std::string& proposed, std::string_view filter);

}  // namespace qbem::ui
