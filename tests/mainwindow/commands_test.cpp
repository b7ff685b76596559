/*
 * Drives the main window's commands against a fake platform that records dialogs, message boxes,
 * help calls and exit requests, so no real window is needed. A typical test fills text boxes on
 * the model, runs a command through Run or its own method, and reads the effect back from the
 * model, the figures, the platform's records or the scratch folder. The commands are built on
 * those same model, figures and platform objects, which is why their effects show there. The model
 * has to be loaded before a command runs, and the fixture sees to that.
 */
#include "mainwindow/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands_harness.h"
#include "fake_platform.h"
#include "support/field_file_writer.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::FakePlatform;
using testing::ScratchFolder;

// A small field data file: a smooth bump on an n x n grid.
std::string FieldFile(int n) {
  return testing::FieldFileText(n,
                                [n](int i, int j) {
                                  // Centres the grid on 0 and scales it by n: for n = 9, i = 5
                                  // gives 0 and i = 1 gives -4/9. Dividing by 2.0 keeps the half
                                  // that an even n needs. The bump is therefore 1 in the middle
                                  // and falls to about 0.04 at the corners.
                                  const double x = (i - (n + 1) / 2.0) / n, y = (j - (n + 1) / 2.0) / n;
                                  return std::pair(std::exp(-8 * (x * x + y * y)), 0.1 * x);
                                },
                                {.separator = ", "});
}

class CommandsTest : public ::testing::Test, protected testing::CommandsHarness {
 protected:
  // Runs on a newly built fixture for each test, so no text, dialog or message box carries over
  // from another test.
  void SetUp() override { model.Load(); }
};

TEST_F(CommandsTest, ToolbarButtonsCarryTheirKeysTooltipsPicturesAndCommands) {
  const struct {
    std::string_view key, tooltip;
    int image;
    std::optional<Command> command;
  } expected[] = {{"New", "New", 1, Command::kNew},
                  {"Open", "Open", 2, Command::kOpen},
                  {"Make", "MakeFileName", 7, Command::kMakeFileNames},
                  {"Save", "Save", 3, Command::kSave},
                  {"", "", 0, std::nullopt},
                  {"FindFileName", "FindFileName", 9, Command::kFindFileNameToolbar},
                  {"Overview", "Overview", 4, Command::kOverview},
                  {"", "", 0, std::nullopt},
                  {"Help", "Help", 6, Command::kHelpContents}};
  // The loop runs to the size of kToolbar2Buttons and indexes the table above with the same n, so
  // a new button needs its row there, in toolbar order. Separators have empty texts, image 0 and
  // no command.
  for (std::size_t n = 0; n < kToolbar2Buttons.size(); ++n) {
    SCOPED_TRACE(n + 1);
    const ToolbarButton& b = kToolbar2Buttons[n];
    EXPECT_EQ(b.key, expected[n].key);
    EXPECT_EQ(b.tooltip, expected[n].tooltip);
    EXPECT_EQ(b.image, expected[n].image);
    EXPECT_EQ(b.command, expected[n].command);
  }
}

TEST_F(CommandsTest, ToolbarCommandsDoWhatTheirButtonsSay) {
  // "Make" runs MakeFileNames.
  model.SetText(TextBox::txtSubName, "_a");
  commands.Run(Command::kMakeFileNames);
  EXPECT_EQ(model.text(TextBox::txtOutputFileName), "_a");

  // "Help" asks for the help contents.
  commands.Run(Command::kHelpContents);
  EXPECT_EQ(platform.help, (std::vector<std::string>{"qbem.hlp"}));

  // "Open" and "FindFileName" show the dialog, each with its filter; the toolbar form sets no title.
  commands.Run(Command::kOpen);
  commands.Run(Command::kFindFileNameToolbar);
  ASSERT_EQ(platform.dialogs.size(), 2u);
  EXPECT_EQ(platform.dialogs[0].Filter, kParameterFileFilter);
  EXPECT_EQ(platform.dialogs[1].Filter, kFieldFileFilter);
  // This title is left over from the kOpen just before, so the order of the two commands matters.
  // The form run next, kFindFileName, sets a title of its own.
  EXPECT_EQ(platform.dialogs[1].DialogTitle, "Parameter File Open");
  commands.Run(Command::kFindFileName);
  EXPECT_EQ(platform.dialogs.back().DialogTitle, kFieldFileDialogTitle);

  // "Save" writes the parameter file named in the window.
  model.SetText(TextBox::txtParameterFileName, dir / "run.plc");
  commands.Run(Command::kSave);
  EXPECT_TRUE(std::filesystem::exists(dir / "run.plc"));

  // "New" clears the window, as File > New does.
  commands.Run(Command::kNew);
  EXPECT_EQ(model.text(TextBox::txtStepXY), "");
}

TEST_F(CommandsTest, OverviewDisplayModeFromTheToolbarWritesNothing) {
  const std::string ex = dir.Write("bump.ex", FieldFile(9));
  model.SetText(TextBox::txtInputFileName, ex);
  model.SetText(TextBox::txtDataXY, "9");
  model.SetText(TextBox::txtOutputFileName, dir / "bump");
  model.ClickCheck(CheckBox::Check10);
  commands.Run(Command::kOverview);
  ASSERT_TRUE(platform.boxes.empty()) << platform.boxes.front();
  EXPECT_TRUE(figures.DoubleFigs.visible());
  EXPECT_FALSE(figures.DoubleFigs.PeekPicture(1).empty());
  EXPECT_FALSE(figures.DoubleFigs.PeekPicture(2).empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // only bump.ex

  // The button runs the exporting mode: now the files are written.
  ASSERT_TRUE(commands.Overview(OverviewMode::kExporting));
  // The settings are unchanged since the display run, so the mode alone makes the files appear.
  // Two figures give .xyc and .gpa, where one figure gives .xyb and .gpb.
  EXPECT_TRUE(std::filesystem::exists(dir / "bump.xyc"));
  EXPECT_TRUE(std::filesystem::exists(dir / "bump.gpa"));
}

TEST_F(CommandsTest, OverviewFailureGoesToAMessageBox) {
  model.SetText(TextBox::txtInputFileName, dir / "missing.ex");
  model.SetText(TextBox::txtDataXY, "9");
  EXPECT_FALSE(commands.Overview(OverviewMode::kDisplay));
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_NE(platform.boxes[0].find("missing.ex"), std::string::npos) << platform.boxes[0];
  // The failure is told once, in the box, and not repeated in the status line.
  EXPECT_TRUE(platform.status.empty());
}

TEST_F(CommandsTest, AboutHelpAndExitAreRequestsToThePlatform) {
  commands.About();
  // The second call shows that each request reaches the platform, not just the first.
  commands.About();
  commands.HelpContents();
  commands.Exit();
  EXPECT_EQ(platform.about, 2);
  EXPECT_EQ(platform.help, (std::vector<std::string>{"qbem.hlp"}));
  EXPECT_EQ(platform.exits, 1);
}

}  // namespace
}  // namespace qbem
