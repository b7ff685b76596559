#include "mainwindow/commands.h"

#include <string>

namespace qbem {

// The status bar holds what the last command had to say: a command that succeeds takes an
// earlier command's message away, so no message outlives the state it described. A cancelled
// dialog is no new state and leaves the line as it is.
bool MainWindowCommands::Succeeded(bool success) {
  if (success) platform_.ShowStatus("");
  return success;
}

void MainWindowCommands::NewParameterFile() {
  qbem::NewParameterFile(model_);
  Succeeded(true);
}
bool MainWindowCommands::OpenParameterFile() { return Succeeded(qbem::OpenParameterFile(model_, platform_)); }
bool MainWindowCommands::SaveParameterFile() { return Succeeded(qbem::SaveParameterFile(model_, platform_)); }
bool MainWindowCommands::FindInputFile(FindForm form) {
  return Succeeded(qbem::FindInputFile(model_, platform_, form));
}
void MainWindowCommands::MakeFileNames() {
  qbem::MakeFileNames(model_);
  Succeeded(true);
}

void MainWindowCommands::ToolbarButtonClick(std::string_view key) {
  if (key == "New") NewParameterFile();
  else if (key == "Open") OpenParameterFile();
  else if (key == "Make") MakeFileNames();
  else if (key == "Save") SaveParameterFile();
  else if (key == "FindFileName") FindInputFile(FindForm::kToolbar);
  else if (key == "Overview") Overview(OverviewMode::kDisplay);
  else if (key == "Help") HelpContents();
}

void MainWindowCommands::HelpContents() { platform_.ShowHelpContents(std::string(kHelpFileName)); }
void MainWindowCommands::About() { platform_.ShowAbout(); }
void MainWindowCommands::Exit() { platform_.Exit(); }

}  // namespace qbem
