// qbem-batch from the shell: parameter files with relative paths from any working folder, and
// runs of a field data file with the controls given as options.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/field_file_writer.h"
#include "support/test_files.h"

#ifdef QBEM_BATCH_EXE

namespace qbem {
namespace {

using testing::BatchRun;
using testing::ReadAll;
using testing::RunBatchIn;
using testing::ScratchFolder;

std::string SmallField(int n) {
  return testing::FieldFileText(n, [](int i, int j) { return std::pair((i * 3 + j * j) % 11 + 0.25, -0.5); },
                                {.separator = ", "});
}

// Two figures with Write: the ".xyc" contour map and the ".xya" wireframe with their parameter files.
constexpr const char* kRelativePlc =
    "1,0,1,0,0,0,\"f.ex\",\"out/run\",\"run.plc\",\"\",9,9,1,1,1,0,0,10,225,45,0.1,\"1\",\"\",\"\","
    "1,1,0,0,1,0,0,1\r\n";

TEST(BatchCommandLineTest, RelativePathsStartAtTheParameterFilesFolder) {
  ScratchFolder top;
  const std::filesystem::path runs = top / "runs";
  std::filesystem::create_directories(runs / "out");
  std::filesystem::create_directories(top / "elsewhere");
  top.Write("runs/f.ex", SmallField(9));
  top.Write("runs/run.plc", kRelativePlc);

  const BatchRun at_home = RunBatchIn(runs, "run.plc");
  ASSERT_EQ(at_home.exit_code, 0) << at_home.err;
  const char* files[] = {"run.xyc", "run.gpc", "run.xya", "run.gpa"};
  std::string expected[4];
  for (int k = 0; k < 4; ++k) {
    expected[k] = ReadAll(runs / "out" / files[k]);
    ASSERT_FALSE(expected[k].empty()) << files[k];
    std::filesystem::remove(runs / "out" / files[k]);
  }
  struct Case {
    const char* name;
    std::filesystem::path folder;
    std::string plc;
  } cases[] = {
      {"from the folder above", top.path(), "runs/run.plc"},
      {"from a sibling folder", top / "elsewhere", "../runs/run.plc"},
      {"by its absolute path", top / "elsewhere", (runs / "run.plc").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun run = RunBatchIn(c.folder, "'" + c.plc + "'");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(ReadAll(runs / "out" / files[k]) == expected[k]) << files[k];
      std::filesystem::remove(runs / "out" / files[k]);
    }
    EXPECT_TRUE(std::filesystem::is_empty(top / "elsewhere"));
  }
}

// Every control the options set, and where the settings are kept: beside the field, and in another
// folder (whose parameter file then names the field and the stem from there).
TEST(BatchCommandLineTest, AFieldWithOptionsGivesTheFilesOfTheParameterFileItSaved) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir / "plans");
  std::filesystem::create_directories(dir / "elsewhere");
  dir.Write("f.ex", SmallField(9));
  const std::string controls =
      "--quantity intensity --no-normalize --db -30 --azimuth 200 --elevation 30 --height 4 "
      "--interval 5 --hidden --step 2 --legend-x 'Radius X (mm)' --legend-y GHz --scale-x 0.5 "
      "--scale-y 0.25 --real-value-x -10 --real-value-y 2.5 --output out";
  struct Case {
    const char* name;
    std::string options;
    const char* plc;
    std::vector<std::string> files;
    const char* warning = "";  // on stderr, both times
  } cases[] = {
      {"one figure", "--figures 1", "run.plc", {"out.xyb", "out.gpb"}},
      {"2D Contour", "--contour-only", "plans/run.plc", {"out.xy", "out.gpc"}},
      // A legend the code page of the XY data file lacks a character of: the same "?" both times,
      // and a word of it.
      {"2D Contour, a legend in micrometres",
       "--contour-only --legend-y 'µm'",
       "plans/micro.plc",
       {"out.xy", "out.gpc"},
       ": The legend Y \"µm\" holds \"µ\", which the XY data file's code page lacks: written there as "
       "\"?\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun first =
        RunBatchIn(dir.path(), "f.ex " + controls + " " + c.options + " --save-plc " + c.plc);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_NE(first.err.find(c.warning), std::string::npos) << first.err;
    std::vector<std::string> expected;
    for (const std::string& name : c.files) {
      expected.push_back(ReadAll(dir / name));
      ASSERT_FALSE(expected.back().empty()) << name;
      std::filesystem::remove(dir / name);
    }
    const std::string saved = dir / c.plc;
    const BatchRun again = RunBatchIn(dir / "elsewhere", saved);
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err.empty(), std::string_view(c.warning).empty()) << again.err;
    EXPECT_NE(again.err.find(c.warning), std::string::npos) << again.err;
    for (std::size_t k = 0; k < c.files.size(); ++k) {
      EXPECT_TRUE(ReadAll(dir / c.files[k]) == expected[k]) << c.files[k];
    }
  }
  // The saved settings are those the options named, as the main window's Save writes them, the
  // legends as typed.
  const std::vector<std::string> fields = testing::CrLfLines(ReadAll(dir / "run.plc"));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0],
            "0,0,0,0,0,1,\"f.ex\",\"out\",\"run.plc\",\"\",9,9,2,2,0,1,-30,4,200,30,5,\"1\",\"GHz\",\"Radius "
            "X (mm)\","
            "0.25,0.5,2.5,-10,1,0,1,1");
  EXPECT_NE(ReadAll(dir / "plans/run.plc").find("\"../f.ex\",\"../out\",\"run.plc\""), std::string::npos);
}

TEST(BatchCommandLineTest, AFieldAloneRunsWithTheStartUpValues) {
  ScratchFolder dir;
  dir.Write("te.hz", SmallField(7));
  const BatchRun run = RunBatchIn(dir.path(), "te.hz");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Two figures, 3D View, Write checked: the wireframe and the contour map of the stem "tehz".
  for (const char* name : {"tehz.xyc", "tehz.gpc", "tehz.xya", "tehz.gpa"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "tehz.plc"));
}

// Nothing is written when the export files' folder or that of --save-plc or --data takes none.
TEST(BatchCommandLineTest, AFolderThatTakesNoFilesIsNamedAndNothingChanges) {
  ScratchFolder dir;
  dir.Write("f.ex", SmallField(5));
  dir.Write("plain", "a plain file: no folder can be made under it\r\n");
  struct Case {
    const char* name;
    const char* args;
    std::string message;
  } cases[] = {
      {"export files", "f.ex --output plain/out",
       "The folder plain takes no new files (Not a directory), so the export files of plain/out cannot be "
       "written "
       "there: give another output stem with --output STEM"},
      {"parameter file", "f.ex --save-plc plain/run.plc",
       "The folder plain takes no new files (Not a directory), so the parameter file plain/run.plc cannot be "
       "written there: give another file to --save-plc"},
      {"data exports", "f.ex --no-write --data plain/data",
       "Could not create plain/data/fex_grid.csv: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun run = RunBatchIn(dir.path(), c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"f.ex", "plain"}));
  }
}

}  // namespace
}  // namespace qbem

#endif  // QBEM_BATCH_EXE
