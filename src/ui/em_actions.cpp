// The main window's menus and actions, one row each. To add a command: a row here (and, for a
// command of the core, a line in QBEM_COMMANDS of mainwindow/commands.h); the menu item, its
// shortcut, the shortcut's precedence over a focused text box, its reach into the figure windows
// and its toolbar button (kToolbar2Buttons names the command) all follow from the row.
#include <ostream>

#include "ui/em_window.h"

namespace qbem::ui {

std::span<const EM::MenuRow> EM::menuTable() {
  static constexpr MenuRow kMenus[] = {
      {MenuName::kFile, "menFile", "File (&F)"},
      {MenuName::kFind, "menFIndOverview", "Find/Overview(&O)"},
      {MenuName::kCut, "menCutPhase", "Cut/Phase(&C)"},
      {MenuName::kHelp, "menHelp", "Help(&H)"},
  };
  return kMenus;
}

std::span<const EM::ActionRow> EM::actionTable() {
  using M = MenuName;
  static const ActionRow kActions[] = {
      // File
      {.name = "miNewFile",
       .caption = "New... (&N)",
       .shortcut = Qt::CTRL | Qt::Key_N,
       .menu = M::kFile,
       .command = Command::kNew},
      {.name = "miOpenFile",
       .caption = "Open... (&O)",
       .shortcut = Qt::CTRL | Qt::Key_O,
       .menu = M::kFile,
       .command = Command::kOpen},
      {.name = "miSave",
       .caption = "Save (&S)",
       .shortcut = Qt::CTRL | Qt::Key_S,
       .menu = M::kFile,
       .command = Command::kSave},
      {.name = "miSaveAs", .caption = "Save As...", .menu = M::kFile, .command = Command::kSaveAs},
      {.name = "miExportData",
       .caption = "Export Data...",
       .menu = M::kFile,
       .command = Command::kExportData},
      {.name = "miQuit",
       .caption = "Exit (&X)",
       .shortcut = Qt::CTRL | Qt::Key_X,
       .menu = M::kFile,
       .separator_before = "miLine2",
       .command = Command::kExit},
      // Find/Overview
      {.name = "miFindFileName",
       .caption = "Find File Name (&F)",
       .shortcut = Qt::CTRL | Qt::Key_U,
       .menu = M::kFind,
       .command = Command::kFindFileName},
      {.name = "miOverview",
       .caption = "Overview (&O)",
       .shortcut = Qt::CTRL | Qt::Key_M,
       .menu = M::kFind,
       .separator_before = "miLine3",
       .command = Command::kOverview},
      {.name = "miMode",
       .caption = "Mode... (&E)",
       .menu = M::kFind,
       .separator_before = "miLine4",
       .slot = &EM::openModeWindow},
      {.name = "miCompareWith", .caption = "Compare With...", .menu = M::kFind, .slot = &EM::compareWith},
      // Cut/Phase: the cuts through the map, the phase's animation
      {.name = "miCutAlongX", .caption = "Cut Along X", .menu = M::kCut, .slot = &EM::cutAlongX},
      {.name = "miCutAlongY", .caption = "Cut Along Y", .menu = M::kCut, .slot = &EM::cutAlongY},
      {.name = "miCutAtAngle", .caption = "Cut At Angle...", .menu = M::kCut, .slot = &EM::cutAtAngle},
      {.name = "miCutCircle", .caption = "Cut Circle...", .menu = M::kCut, .slot = &EM::cutCircle},
      {.name = "miClearCuts", .caption = "Clear Cuts", .menu = M::kCut, .slot = &EM::clearCuts},
      {.name = "miPlayPause",
       .caption = "Play/Pause",
       .shortcut = Qt::CTRL | Qt::Key_P,
       .menu = M::kCut,
       .separator_before = "miLineCut",
       .slot = &EM::playOrPause},
      {.name = "miSaveAnimation",
       .caption = "Save Animation As...",
       .menu = M::kCut,
       .slot = &EM::saveAnimationAs},
      {.name = "miAnimation",
       .caption = "Animation Settings...",
       .menu = M::kCut,
       .slot = &EM::animationSettings},
      // Help
      {.name = "miContents",
       .caption = "Contents (&T)",
       .shortcut = QKeyCombination(Qt::Key_F1),
       .menu = M::kHelp,
       .command = Command::kHelpContents},
      {.name = "miAbout",
       .caption = "About (&B)",
       .shortcut = Qt::CTRL | Qt::Key_B,
       .menu = M::kHelp,
       .command = Command::kAbout},
      // The toolbar's own two: its Find File Name takes the short form, and Make has no menu item.
      {.name = "Toolbar2_FindFileName", .caption = "FindFileName", .command = Command::kFindFileNameToolbar},
      {.name = "Toolbar2_Make", .caption = "MakeFileName", .command = Command::kMakeFileNames},
  };
  return kActions;
}

std::ostream& operator<<(std::ostream& os, EM::MenuName menu) {
  switch (menu) {
    case EM::MenuName::kFile:
      return os << "File";
    case EM::MenuName::kFind:
      return os << "Find/Overview";
    case EM::MenuName::kCut:
      return os << "Cut/Phase";
    case EM::MenuName::kHelp:
      return os << "Help";
  }
  return os << "MenuName(" << static_cast<int>(menu) << ")";
}

}  // namespace qbem::ui
