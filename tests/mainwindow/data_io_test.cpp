// The main window's data commands: another folder when the chosen one takes no files, Save As,
// Export Data, and a file named on the command line.

#include "mainwindow/data_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "commands_harness.h"
#include "fake_platform.h"
#include "mainwindow/commands.h"
#include "support/field_file_writer.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::FakePlatform;
using testing::ReadAll;
using testing::ScratchFolder;

std::string FieldFile(int n) {
  return testing::FieldFileText(n, [](int i, int j) { return std::pair((i + 2 * j) % 5 + 0.5, 0.25); },
                                {.separator = ", "});
}

class DataIoTest : public ::testing::Test, protected testing::CommandsHarness {
 protected:
  void SetUp() override {
    model.Load();
    dir.Write("f.ex", FieldFile(7));
    dir.Write("blocked", "a plain file, so no folder can be made under it\r\n");
    std::filesystem::create_directories(dir / "good");
    ASSERT_TRUE(commands.OpenGivenFile(dir / "f.ex"));
    model.SelectOption(OptionButton::Option9);  // one figure
    model.SetCheck(CheckBox::Check10, 1);       // Write
    model.SetText(TextBox::txtOutputFileName, dir / "blocked/out");
    model.SetText(TextBox::txtParameterFileName, dir / "blocked/out.plc");
  }
  std::set<std::string> Files(const std::filesystem::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename());
    return names;
  }
};

// Both commands that write into the stem's folder: the message names the folder and why, a
// cancel changes nothing, a chosen folder takes both boxes along and the command goes on.
TEST_F(DataIoTest, AFolderThatTakesNoFilesIsNamedAndAnotherOffered) {
  struct Case {
    const char* name;
    Command command;
    std::set<std::string> written;
  } cases[] = {
      {"exporting Overview", Command::kExportingOverview, {"out.xyb", "out.gpb"}},
      {"Save", Command::kSave, {"out.plc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.SetText(TextBox::txtOutputFileName, dir / "blocked/out");
    model.SetText(TextBox::txtParameterFileName, dir / "blocked/out.plc");
    platform.problems.clear();
    const Controls before = model.controls();
    commands.Run(c.command);  // no answer: the user cancels
    ASSERT_EQ(platform.problems.size(), 1u);
    EXPECT_NE(platform.problems[0].find("The folder " + std::string(dir / "blocked") +
                                        " takes no new files (Not a directory)"),
              std::string::npos)
        << platform.problems[0];
    EXPECT_TRUE(model.controls() == before);
    EXPECT_EQ(Files(dir.path()), (std::set<std::string>{"f.ex", "blocked", "good"}));

    platform.places.push_back(dir / "good");
    commands.Run(c.command);
    EXPECT_EQ(model.text(TextBox::txtOutputFileName), dir / "good/out");
    EXPECT_EQ(model.text(TextBox::txtParameterFileName), dir / "good/out.plc");
    EXPECT_EQ(Files(dir / "good"), c.written) << (platform.boxes.empty() ? "" : platform.boxes.back());
    for (const std::string& name : c.written) std::filesystem::remove(dir / ("good/" + name));
  }
}

TEST_F(DataIoTest, SaveAsWritesTheChosenNameAndKeepsIt) {
  model.SetText(TextBox::txtOutputFileName, dir / "good/out");
  platform.places.push_back(dir / "good/kept");
  EXPECT_TRUE(commands.SaveParameterFileAs());
  EXPECT_EQ(model.text(TextBox::txtParameterFileName), dir / "good/kept.plc");
  std::string quoted = dir / "good/kept.plc";
  quoted.insert(quoted.begin(), '"');
  quoted.push_back('"');
  EXPECT_NE(ReadAll(dir / "good/kept.plc").find(quoted), std::string::npos);
  EXPECT_FALSE(commands.SaveParameterFileAs());  // a cancel
  EXPECT_EQ(model.text(TextBox::txtParameterFileName), dir / "good/kept.plc");
}

TEST_F(DataIoTest, ExportDataWritesTheLastRunsData) {
  platform.places.push_back(dir / "good");
  EXPECT_FALSE(commands.ExportData());
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_NE(platform.boxes[0].find("No data to export yet: run Overview first"), std::string::npos);
  EXPECT_EQ(platform.places.size(), 1u);  // said before a folder was asked for
  platform.places.clear();

  model.SetText(TextBox::txtOutputFileName, dir / "good/out");
  commands.Run(Command::kOverview);
  platform.places.push_back(dir / "good");
  EXPECT_TRUE(commands.ExportData());
  EXPECT_EQ(Files(dir / "good"),
            (std::set<std::string>{"out_grid.csv", "out_grid.npy", "out_field.csv", "out_field.npy"}));
  EXPECT_EQ(testing::CrLfLines(ReadAll(dir / "good/out_grid.csv")).size(), 1u + 7 * 7);
  EXPECT_EQ(testing::CrLfLines(ReadAll(dir / "good/out_field.csv"))[2], "1,2,0.5,0.25");
  EXPECT_NE(platform.status.back().find("out_grid.csv"), std::string::npos);

  // A folder that takes no files: another is offered, saying why, and the files go there.
  std::filesystem::remove(dir / "good/out_grid.csv");
  platform.places.push_back(dir / "blocked");
  platform.places.push_back(dir / "good");
  EXPECT_TRUE(commands.ExportData());
  ASSERT_FALSE(platform.problems.empty());
  EXPECT_NE(
      platform.problems.back().find("The folder " + std::string(dir / "blocked") + " takes no new files"),
      std::string::npos)
      << platform.problems.back();
  EXPECT_TRUE(std::filesystem::exists(dir / "good/out_grid.csv"));
  // Declining the offer writes nothing and says nothing more.
  const std::size_t boxes = platform.boxes.size();
  platform.places.push_back(dir / "blocked");
  EXPECT_FALSE(commands.ExportData());
  EXPECT_EQ(platform.boxes.size(), boxes);
}

TEST_F(DataIoTest, AGivenFileOpensAsItsKindIsOpened) {
  EXPECT_EQ(model.text(TextBox::txtDataXY), " 7");  // f.ex, as by Find File Name (SetUp)
  dir.Write("good/run.plc",
            "0,0,1,0,0,0,\"g.ex\",\"g\",\"run.plc\",\"\",5,5,1,1,1,0,0,10,225,45,0.1,\"0\",\"\",\"\",1,1,0,0,"
            "1,0,1,1\r\n");
  EXPECT_TRUE(commands.OpenGivenFile(dir / "good/RUN.PLC") ==
              false);  // the name's case matters to the file system
  EXPECT_TRUE(commands.OpenGivenFile(dir / "good/run.plc"));
  EXPECT_EQ(model.text(TextBox::txtInputFileName), "g.ex");
  EXPECT_EQ(session.BaseFolder, dir / "good");
  EXPECT_FALSE(commands.OpenGivenFile(dir / "missing.ex"));
  EXPECT_NE(platform.status.back().find("missing.ex"), std::string::npos);
}

}  // namespace
}  // namespace qbem
