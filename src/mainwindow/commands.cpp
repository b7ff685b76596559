#include "mainwindow/commands.h"

#include <ostream>
#include <string>

#include "mainwindow/data_io.h"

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
bool MainWindowCommands::OpenParameterFile() {
  return Succeeded(qbem::OpenParameterFile(model_, platform_));
}
bool MainWindowCommands::SaveParameterFile() {
  if (!OfferWritableFolder(model_, platform_, OutputKind::kParameterFile)) return false;
  return Succeeded(qbem::SaveParameterFile(model_, platform_));
}
bool MainWindowCommands::SaveParameterFileAs() {
  return Succeeded(qbem::SaveParameterFileAs(model_, platform_));
}
bool MainWindowCommands::ExportData() {
  return qbem::ExportData(model_, platform_);
}
bool MainWindowCommands::OpenGivenFile(const std::string& path) {
  return Succeeded(qbem::OpenGivenFile(model_, platform_, path));
}
bool MainWindowCommands::FindInputFile(FindForm form) {
  return Succeeded(qbem::FindInputFile(model_, platform_, form));
}
void MainWindowCommands::MakeFileNames() {
  qbem::MakeFileNames(model_);
  Succeeded(true);
}

void MainWindowCommands::Run(Command command) {
  switch (command) {
    case Command::kNew:
      NewParameterFile();
      break;
    case Command::kOpen:
      OpenParameterFile();
      break;
    case Command::kSave:
      SaveParameterFile();
      break;
    case Command::kSaveAs:
      SaveParameterFileAs();
      break;
    case Command::kExportData:
      ExportData();
      break;
    case Command::kExit:
      Exit();
      break;
    case Command::kFindFileName:
      FindInputFile(FindForm::kFull);
      break;
    case Command::kFindFileNameToolbar:
      FindInputFile(FindForm::kToolbar);
      break;
    case Command::kMakeFileNames:
      MakeFileNames();
      break;
    case Command::kOverview:
      Overview(OverviewMode::kDisplay);
      break;
    case Command::kExportingOverview:
      Overview(OverviewMode::kExporting);
      break;
    case Command::kHelpContents:
      HelpContents();
      break;
    case Command::kAbout:
      About();
      break;
  }
}

std::ostream& operator<<(std::ostream& os, Command command) {
  switch (command) {
    case Command::kNew:
      return os << "New";
    case Command::kOpen:
      return os << "Open";
    case Command::kSave:
      return os << "Save";
    case Command::kSaveAs:
      return os << "Save As";
    case Command::kExportData:
      return os << "Export Data";
    case Command::kExit:
      return os << "Exit";
    case Command::kFindFileName:
      return os << "Find File Name";
    case Command::kFindFileNameToolbar:
      return os << "Find File Name (toolbar)";
    case Command::kMakeFileNames:
      return os << "Make File Name";
    case Command::kOverview:
      return os << "Overview";
    case Command::kExportingOverview:
      return os << "Overview (exporting)";
    case Command::kHelpContents:
      return os << "Help Contents";
    case Command::kAbout:
      return os << "About";
  }
  return os << "Command(" << static_cast<int>(command) << ")";
}

void MainWindowCommands::HelpContents() {
  platform_.ShowHelpContents(std::string(kHelpFileName));
}
void MainWindowCommands::About() {
  platform_.ShowAbout();
}
void MainWindowCommands::Exit() {
  platform_.Exit();
}

}  // namespace qbem
