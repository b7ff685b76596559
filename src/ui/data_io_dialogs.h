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

// `filter` in the main window's form: "Parameter Files (*.plc)|*.plc|" pairs.
std::optional<std::string> chooseSaveFile(QWidget* parent, const std::string& title,
                                          const std::string& proposed, std::string_view filter);

}  // namespace qbem::ui
