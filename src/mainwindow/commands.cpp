#include "mainwindow/commands.h"

#include <string>

namespace qbem {

void MainWindowCommands::NewParameterFile() { qbem::NewParameterFile(model_); }
bool MainWindowCommands::OpenParameterFile() { return qbem::OpenParameterFile(model_, platform_); }
bool MainWindowCommands::SaveParameterFile() { return qbem::SaveParameterFile(model_, platform_); }
bool MainWindowCommands::FindInputFile(FindForm form) { return qbem::FindInputFile(model_, platform_, form); }
void MainWindowCommands::MakeFileNames() { qbem::MakeFileNames(model_); }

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
