// qbem-batch from the shell: parameter files with relative paths from any working folder, and
// runs of a field data file with the controls given as options.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/batch_run.h"
#include "support/test_files.h"

#ifdef QBEM_BATCH_EXE

namespace qbem {
namespace {

using testing::BatchRun;
using testing::ReadAll;
using testing::RunBatchIn;
using testing::ScratchFolder;

std::string SmallField(int n) {
  std::string text = "1, " + std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) text += std::to_string((i * 3 + j * j) % 11) + ".25, -0.5\r\n";
  }
  return text;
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

}  // namespace
}  // namespace qbem

#endif  // QBEM_BATCH_EXE
