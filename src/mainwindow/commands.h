#pragma once
// MainWindowCommands: every command of the main window, as its menu items, buttons and toolbar
// run them. A thin view binds its actions to these verbs; the commands report through the
// Platform (status bar for Open and Find File Name, a message box for Save and Overview). A
// command that succeeds clears the status bar; an Overview run that leaves something undrawn by
// design says so there.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "mainwindow/file_names.h"
#include "mainwindow/main_window_model.h"
#include "mainwindow/parameter_file.h"
#include "mainwindow/platform.h"
#include "overview/figures.h"
#include "overview/overview.h"

namespace qbem {

// X(enumerator, name, what it runs): every command of the main window, once. The list gives the
// enumeration Command, its printed name and MainWindowCommands::Run; the window's action table
// (ui/em_actions.cpp) gives each command its menu item, shortcut and toolbar button.
#define QBEM_COMMANDS(X)                                                                                   \
  X(kNew, "New", NewParameterFile())           /* miNewFile, toolbar "New" */                              \
  X(kOpen, "Open", OpenParameterFile())        /* miOpenFile, toolbar "Open" */                            \
  X(kSave, "Save", SaveParameterFile())        /* miSave, toolbar "Save" */                                \
  X(kSaveAs, "Save As", SaveParameterFileAs()) /* the parameter file under a new name */                   \
  X(kExportData, "Export Data", ExportData())  /* CSV and .npy of the last run's data */                   \
  X(kExit, "Exit", Exit())                     /* miQuit */                                                \
  X(kFindFileName, "Find File Name", FindInputFile(FindForm::kFull)) /* miFindFileName, cmdFindFileName */ \
  X(kFindFileNameToolbar, "Find File Name (toolbar)", FindInputFile(FindForm::kToolbar))                   \
  X(kMakeFileNames, "Make File Name", MakeFileNames())       /* cmdMakeFile, toolbar "Make" */             \
  X(kOverview, "Overview", Overview(OverviewMode::kDisplay)) /* miOverview, toolbar "Overview" */          \
  X(kExportingOverview, "Overview (exporting)", Overview(OverviewMode::kExporting)) /* cmdOverview */      \
  X(kHelpContents, "Help Contents", HelpContents()) /* miContents, toolbar "Help" */                       \
  X(kAbout, "About", About())                       /* miAbout */

#define QBEM_COMMAND_ENUMERATOR(name, ...) name,
enum class Command : uint8_t { QBEM_COMMANDS(QBEM_COMMAND_ENUMERATOR) };
#undef QBEM_COMMAND_ENUMERATOR
std::ostream& operator<<(std::ostream& os, Command command);
// The two commands that run an Overview (the window is busy while they run).
constexpr bool RunsOverview(Command command) {
  return command == Command::kOverview || command == Command::kExportingOverview;
}

// Toolbar2, left to right. A placeholder is a gap: no key, no tooltip, no picture, no command.
struct ToolbarButton {
  std::string_view key;
  std::string_view tooltip;
  int image;                       // picture number in ImageList1 (1..9); 0 for a placeholder
  std::optional<Command> command;  // none for a placeholder
  constexpr bool placeholder() const { return !command; }
};
inline constexpr std::array<ToolbarButton, 9> kToolbar2Buttons{{
    {"New", "New", 1, Command::kNew},
    {"Open", "Open", 2, Command::kOpen},
    {"Make", "MakeFileName", 7, Command::kMakeFileNames},
    {"Save", "Save", 3, Command::kSave},
    {"", "", 0, std::nullopt},
    {"FindFileName", "FindFileName", 9, Command::kFindFileNameToolbar},
    {"Overview", "Overview", 4, Command::kOverview},
    {"", "", 0, std::nullopt},
    {"Help", "Help", 6, Command::kHelpContents},
}};

class MainWindowCommands {
 public:
  MainWindowCommands(MainWindowModel& model, Figures& figures, Platform& platform)
      : model_(model), figures_(figures), platform_(platform) {}

  void NewParameterFile();                              // File > New, toolbar "New"
  bool OpenParameterFile();                             // File > Open, toolbar "Open"
  bool SaveParameterFile();                             // File > Save, toolbar "Save"
  bool SaveParameterFileAs();                           // File > Save As...
  bool ExportData();                                    // File > Export Data...
  bool OpenGivenFile(const std::string& path);          // qbem FILE
  bool FindInputFile(FindForm form = FindForm::kFull);  // cmdFindFileName, miFindFileName
  void MakeFileNames();                                 // cmdMakeFile, toolbar "Make"
  // cmdOverview runs the exporting mode; miOverview and the toolbar the display mode. A failure
  // is shown in a message box. True when the run completed.
  bool Overview(OverviewMode mode);
  // Runs one command as its menu item, toolbar button or button does.
  void Run(Command command);
  void HelpContents();  // miContents (F1), toolbar "Help"
  void About();         // miAbout (Ctrl+B)
  void Exit();          // miQuit (Ctrl+X)

  MainWindowModel& model() { return model_; }
  Figures& figures() { return figures_; }

 private:
  bool Succeeded(bool success);

  MainWindowModel& model_;
  Figures& figures_;
  Platform& platform_;
};

}  // namespace qbem
