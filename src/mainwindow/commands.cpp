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
#define QBEM_RUN_COMMAND(name, text, call) \
  case Command::name:                      \
    call;                                  \
    break;
  switch (command) { QBEM_COMMANDS(QBEM_RUN_COMMAND) }
#undef QBEM_RUN_COMMAND
}

std::ostream& operator<<(std::ostream& os, Command command) {
#define QBEM_COMMAND_NAME(name, text, call) \
  case Command::name:                       \
    return os << text;
  switch (command) { QBEM_COMMANDS(QBEM_COMMAND_NAME) }
#undef QBEM_COMMAND_NAME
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
