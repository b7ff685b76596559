// qbem-batch end to end: a parameter file in, the export files out, one line on failure.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

// Runs qbem-batch in `folder` with `args`; stderr is captured.
BatchRun RunBatch(const ScratchFolder& dir, const std::string& args) {
  return RunBatchIn(dir.path(), args);
}

// Builds the text of an n x n field file with a constant second value of 0.25. The product of the
// indexes is taken modulo 7 before 0.5 is added, so the first value stays between 0.5 and 6.5: i =
// 3, j = 5 gives 15 % 7 = 1, then 1.5.
std::string FieldFile(int n) {
  return testing::FieldFileText(n, [](int i, int j) { return std::pair(i * j % 7 + 0.5, 0.25); },
                                {.separator = ", "});
}

TEST(BatchTest, RunsTheParameterFileWithRelativePaths) {
  ScratchFolder dir;
  dir.Write("f.ex", FieldFile(11));
  // Of the "Drawing" fields 1, 2 and 31 only the last is set, which is enough for the run to draw
  // and write. The test with none.plc clears it and expects no files.
  dir.Write("run.plc",
            "0,0,1,0,0,0,\"f.ex\",\"out\",\"run.plc\",\"\",11,11,1,1,1,0,0,10,225,45,0.1,\"0\",\"\",\"\","
            "1,1,0,0,1,0,1,1\r\n");
  const BatchRun run = RunBatch(dir, "run.plc --png pictures");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string xyb = ReadAll(dir / "out.xyb");
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the file begins with this header.
  EXPECT_EQ(xyb.rfind("xmin=-9,xmax=9,ymin=-9,ymax=9\r\n\r\n\r\n", 0), 0u) << xyb.substr(0, 80);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.gpb"));
}

// A loop over several fields into one picture folder keeps a picture of each: the pictures are
// named after the run's output stem and window, and listed with the other files written.
TEST(BatchTest, PicturesOfRunsIntoOneFolderKeepTheirStems) {
  ScratchFolder dir;
  dir.Write("te11.ex", FieldFile(11));
  dir.Write("tm01.ez", FieldFile(13));
  const struct Case {
    const char* name;
    const char* args;
    // The exact stdout, one path to a line, the PNG before the SVG. The input te11.ex gives the
    // stem te11ex, while --output runs/a gives just a: the folder of the stem is not carried into
    // pics.
    const char* out;
  } cases[] = {
      {"one figure", "te11.ex --figures 1 --no-write --png pics", "pics/te11ex-single.png\n"},
      {"two figures, another field", "tm01.ez --figures 2 --no-write --png pics --svg pics",
       "pics/tm01ez-double.png\npics/tm01ez-double.svg\n"},
      {"six figures, a stem of its own", "te11.ex --figures 6 --output runs/a --png pics",
       "pics/a-six.png\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun run = RunBatch(dir, c.args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // A run without a renderer still exits with 0 and says so on stderr, so the exit code is
    // checked first. The skip leaves the whole test, the remaining cases and the closing loop
    // included.
    if (run.err.find("no picture renderer") != std::string::npos) GTEST_SKIP() << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // Looked at only after the last run, so a later run that replaced or removed an earlier picture
  // would show here.
  for (const char* name : {"te11ex-single.png", "tm01ez-double.png", "tm01ez-double.svg", "a-six.png"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "pics" / name)) << name;
  }
}

TEST(BatchTest, ARunThatDrawsNothingSaysSo) {
  ScratchFolder dir;
  dir.Write("f.ex", FieldFile(11));
  // No option of "Drawing" is selected (fields 1, 2 and 31).
  dir.Write("none.plc",
            "0,0,1,0,0,0,\"f.ex\",\"out\",\"none.plc\",\"\",11,11,1,1,1,0,0,10,225,45,0.1,\"0\",\"\",\"\","
            "1,1,0,0,1,0,0,1\r\n");
  const BatchRun run = RunBatch(dir, "none.plc");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("none.plc: Nothing was drawn: no option of the frame \"Drawing\" is selected"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.xyb"));
}

TEST(BatchTest, FailuresSayWhichFileAndWhyInOneLine) {
  ScratchFolder dir;
  dir.Write("short.plc", "1,0,1\r\n");
  // All 32 fields are present, so the run gets past the parameter file and fails on gone.ex, which
  // is never written.
  dir.Write("nofield.plc",
            "0,0,1,0,0,0,\"gone.ex\",\"out\",\"run.plc\",\"\",11,11,1,1,1,0,0,10,225,45,0.1,\"0\",\"\",\"\","
            "1,1,0,0,1,0,1,1\r\n");
  struct Case {
    const char* name;
    const char* args;
    // 1 when a file stops the run, 2 when the command line itself is wrong. The last case names
    // short.plc, which has too few fields as well, yet expects 2: the argument error wins.
    int exit_code;
    const char* reason;
  } cases[] = {
      {"missing parameter file", "absent.plc", 1, "absent.plc"},
      {"too few fields", "short.plc", 1, "short.plc: line 1 has 3 fields, 32 are needed"},
      {"missing field data file", "nofield.plc", 1, "gone.ex"},
      {"no arguments", "", 2, "usage: qbem-batch RUN.plc"},
      {"unknown option", "short.plc --bogus x", 2, "unexpected argument \"--bogus\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun run = RunBatch(dir, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err.rfind("qbem-batch: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    // The first newline must be the last character, so the message is exactly one line. For empty
    // output both sides would come to npos; the prefix check above is what catches that.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.xyb"));
}

TEST(BatchTest, TheBundledSampleRuns) {
  if (!std::filesystem::exists(QBEM_SAMPLES_DIR "/te11.ex")) GTEST_SKIP() << "samples/te11.ex is not there";
  ScratchFolder dir;
  std::filesystem::copy_file(QBEM_SAMPLES_DIR "/te11.ex", dir / "te11.ex");
  std::filesystem::copy_file(QBEM_SAMPLES_DIR "/te11.plc", dir / "te11.plc");
  const BatchRun run = RunBatch(dir, "te11.plc");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "te11ex.xyb"));
  EXPECT_TRUE(std::filesystem::exists(dir / "te11ex.gpb"));
}

// The bundled sample through qbem-batch gives the very files that the Overview's golden files hold
// (61 points, step 4, one figure, Write), with and without Hidden Line.
TEST(BatchTest, SampleRunsMatchTheGoldenFiles) {
  ScratchFolder dir;
  std::filesystem::copy_file(QBEM_SAMPLES_DIR "/te11.ex", dir / "te11.ex");
  // The value fills the quoted field 22 and also picks the golden pair, with _hidden in its name
  // for "1". Both rounds write the same two output names, so each comparison has to come before
  // the next run.
  for (const char* hidden : {"0", "1"}) {
    SCOPED_TRACE(hidden);
    dir.Write("run.plc", std::string("0,0,1,0,0,0,\"te11.ex\",\"te11ex\",\"run.plc\",\"\",61,61,4,4,1,0,0,10,"
                                     "225,45,0.1,\"") +
                             hidden + "\",\"\",\"\",1,1,0,0,1,0,1,1\r\n");
    const BatchRun run = RunBatch(dir, "run.plc");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string golden =
        std::string(QBEM_TEST_DATA_DIR "/golden/te11_1fig") + (hidden[0] == '1' ? "_hidden" : "");
    // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing two whole files.
    EXPECT_TRUE(ReadAll(dir / "te11ex.xyb") == ReadAll(golden + ".xyb"));
    EXPECT_TRUE(ReadAll(dir / "te11ex.gpb") == ReadAll(golden + ".gpb"));
  }
}

// The view options change the pictures only: the export files stay the golden ones, byte for byte,
// with and without Hidden Line, with the wireframe coloured by height too.
TEST(BatchTest, ViewOptionsLeaveTheExportFilesAsTheyAre) {
  ScratchFolder dir;
  std::filesystem::copy_file(QBEM_SAMPLES_DIR "/te11.ex", dir / "te11.ex");
  for (const char* hidden : {"0", "1"}) {
    SCOPED_TRACE(hidden);
    dir.Write("run.plc", std::string("0,0,1,0,0,0,\"te11.ex\",\"te11ex\",\"run.plc\",\"\",61,61,4,4,1,0,0,10,"
                                     "225,45,0.1,\"") +
                             hidden + "\",\"\",\"\",1,1,0,0,1,0,1,1\r\n");
    const std::string golden =
        std::string(QBEM_TEST_DATA_DIR "/golden/te11_1fig") + (hidden[0] == '1' ? "_hidden" : "");
    std::string pictures[3];
    // The empty string means no --view at all: the baseline that the other two pictures are
    // compared with.
    const char* views[3] = {"", "all", "colour-by-level"};
    for (int v = 0; v < 3; ++v) {
      SCOPED_TRACE(views[v]);
      // Each view gets its own folder because the picture is called te11ex-single.png whatever the
      // view.
      const std::string folder = "view" + std::to_string(v);
      const BatchRun run = RunBatch(
          dir, "run.plc --png " + folder + (v > 0 ? std::string(" --view ") + views[v] : std::string()));
      ASSERT_EQ(run.exit_code, 0) << run.err;
      if (run.err.find("no picture renderer") != std::string::npos) GTEST_SKIP() << run.err;
      EXPECT_TRUE(ReadAll(dir / "te11ex.xyb") == ReadAll(golden + ".xyb"));
      EXPECT_TRUE(ReadAll(dir / "te11ex.gpb") == ReadAll(golden + ".gpb"));
      pictures[v] = ReadAll(dir.path() / folder / "te11ex-single.png");
    }
    // An empty baseline would let the two comparisons below pass without showing any effect of a
    // view option.
    EXPECT_FALSE(pictures[0].empty());
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
  }

  // The message has to single out colour from the list: colour-by-level is an option, but its
  // shortened name is not taken. This is a command line mistake, hence 2.
  const BatchRun wrong = RunBatch(dir, "run.plc --png on --view labels,colour");
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.err.find("\"colour\" is not a view option"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace qbem

#endif  // QBEM_BATCH_EXE
