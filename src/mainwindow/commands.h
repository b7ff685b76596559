#pragma once
// MainWindowCommands: every command of the main window, as its menu items, buttons and toolbar
// run them. A thin view binds its actions to these verbs; the commands report through the
// Platform (status bar for Open and Find File Name, a message box for Save and Overview). A
// command that succeeds clears the status bar; an Overview run that leaves something undrawn by
// design says so there.

#include <array>
#include <string_view>

#include "mainwindow/file_names.h"
#include "mainwindow/main_window_model.h"
#include "mainwindow/parameter_file.h"
#include "mainwindow/platform.h"
#include "overview/figures.h"
#include "overview/overview.h"

namespace qbem {

inline constexpr std::string_view kHelpFileName = "qbem.hlp";

// Toolbar2, left to right. A placeholder is a gap: no key, no tooltip, no picture, no click.
struct ToolbarButton {
  std::string_view key;
  std::string_view tooltip;
  int image;  // picture number in ImageList1 (1..9); 0 for a placeholder
  bool placeholder;
};
inline constexpr std::array<ToolbarButton, 9> kToolbar2Buttons{{
    {"New", "New", 1, false},
    {"Open", "Open", 2, false},
    {"Make", "MakeFileName", 7, false},
    {"Save", "Save", 3, false},
    {"", "", 0, true},
    {"FindFileName", "FindFileName", 9, false},
    {"Overview", "Overview", 4, false},
    {"", "", 0, true},
    {"Help", "Help", 6, false},
}};

class MainWindowCommands {
 public:
  MainWindowCommands(MainWindowModel& model, Figures& figures, Platform& platform)
      : model_(model), figures_(figures), platform_(platform) {}

  void NewParameterFile();                                     // File > New, toolbar "New"
  bool OpenParameterFile();                                    // File > Open, toolbar "Open"
  bool SaveParameterFile();                                    // File > Save, toolbar "Save"
  bool FindInputFile(FindForm form = FindForm::kFull);         // cmdFindFileName, miFindFileName
  void MakeFileNames();                                        // cmdMakeFile, toolbar "Make"
  // cmdOverview runs the exporting mode; miOverview and the toolbar the display mode. A failure
  // is shown in a message box. True when the run completed.
  bool Overview(OverviewMode mode);
  // Dispatch by the clicked button's key (exact, case-sensitive); an unknown key does nothing.
  void ToolbarButtonClick(std::string_view key);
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
