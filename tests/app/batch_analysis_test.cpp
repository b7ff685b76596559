// qbem-batch --compare and --identify from the shell: what they print, what they write, and what
// they refuse.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/batch_run.h"
#include "support/test_files.h"

#if defined(QBEM_BATCH_EXE) && defined(QBEM_GENFIELD_EXE)

namespace qbem {
namespace {

using testing::BatchRun;
using testing::RunBatchIn;
using testing::ScratchFolder;

// Runs the generator through the shell inside the scratch folder, so the names in args are
// relative to it. Its standard output is dropped, while its error output still reaches the test
// log. The assertion ends only this helper, not the calling test.
void Generate(const ScratchFolder& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.path().string() + "' && '" QBEM_GENFIELD_EXE "' " + args + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Covers two fields that differ only by phase, then a field against an exported copy of itself.
TEST(BatchAnalysisTest, ComparePrintsOneLineAndWritesTheDifference) {
  ScratchFolder dir;
  Generate(dir, "--mode TE11 --component ex --points 21 --out a.ex");
  Generate(dir, "--mode TE11 --component ex --points 21 --phase 60 --out b.ex");
  const BatchRun run = RunBatchIn(dir.path(), "--compare a.ex b.ex --data diff");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Two fields of equal strength turned by 30 degrees differ by 2 sin(15 degrees) = 0.517638 of
  // the norm. That agrees with the overlap of 1 and the 30 degrees expected next: a pure phase
  // turn leaves the shape the same but not the difference.
  EXPECT_EQ(run.out.substr(0, run.out.find(", largest")), "relative L2 error 0.517638");
  EXPECT_NE(run.out.find(", overlap 1, alpha 1 at 30 degrees\n"), std::string::npos) << run.out;
  // The newline in front pins the file names to lines of their own after the summary. The stem
  // keeps the extension without its dot, so a.ex gives aex.
  EXPECT_NE(run.out.find("\ndiff/aex_difference.csv\ndiff/aex_difference.npy\n"), std::string::npos)
      << run.out;
  const std::string csv = testing::ReadAll(dir.path() / "diff/aex_difference.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "i,j,re,im");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "diff/aex_difference.npy"));

  // A field against the .npy array of itself that a run's data exports wrote.
  ASSERT_EQ(RunBatchIn(dir.path(), "a.ex --no-write --data exports").exit_code, 0);
  // The array stands in for field A, and an error of exactly 0 requires that the export kept each
  // value without rounding. With no difference anywhere, the place reported is the first point.
  const BatchRun npy = RunBatchIn(dir.path(), "--compare exports/aex_field.npy a.ex");
  ASSERT_EQ(npy.exit_code, 0) << npy.err;
  EXPECT_EQ(npy.out, "relative L2 error 0, largest |A-B| 0 at (1, 1), overlap 1, alpha 1 at 0 degrees\n");
}

TEST(BatchAnalysisTest, IdentifyPrintsTheThreeBestModes) {
  ScratchFolder dir;
  // The 17 degree rotation makes sure that a mode is recognised when it does not line up with the
  // axes.
  Generate(dir, "--mode TE21 --component all --points 41 --rotation 17 --out te");
  const BatchRun all = RunBatchIn(dir.path(), "--identify te.hz");
  ASSERT_EQ(all.exit_code, 0) << all.err;
  // The expected line is 11 characters long with its newline, so the comparison covers the whole
  // first line, score included.
  EXPECT_EQ(all.out.substr(0, 11), "TE21 1.000\n");
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 3);
  // The extension .dat tells nothing of the component, so this copy can be identified only with
  // the help of --component.
  std::filesystem::copy_file(dir.path() / "te.ex", dir.path() / "field.dat");
  const BatchRun named = RunBatchIn(dir.path(), "--identify field.dat --component ex");
  ASSERT_EQ(named.exit_code, 0) << named.err;
  EXPECT_EQ(named.out.substr(0, 11), "TE21 1.000\n");
}

TEST(BatchAnalysisTest, RefusalsNameWhatIsWrong) {
  ScratchFolder dir;
  Generate(dir, "--mode TE11 --component ex --points 21 --out a.ex");
  Generate(dir, "--mode TE11 --component ex --points 11 --out small.ex");
  dir.Write("field.dat", "1,1\r\n0,0\r\n");
  // In this table a command line that cannot be understood exits with 2 and repeats the usage,
  // while a well-formed request that fails on its files exits with 1 and gives the reason alone.
  // The messages are compared whole, so a change of wording must be made here too.
  const struct {
    const char* name;
    const char* args;
    int code;
    const char* message;
  } cases[] = {
      {"grids of two sizes", "--compare a.ex small.ex", 1,
       "qbem-batch: Cannot compare \"a.ex\" (21 x 21 points) with \"small.ex\" (11 x 11 points): the two "
       "fields "
       "must have grids of the same size\n"},
      {"no second field", "--compare a.ex", 2,
       "qbem-batch: --compare \"a.ex\" needs the field B to compare it with; usage: qbem-batch RUN.plc|FIELD "
       "[options]\n"},
      {"a component that is none", "--identify a.ex --component ew", 2,
       "qbem-batch: --component needs one of ex, ey, ez, hx, hy, hz, not \"ew\"; usage: qbem-batch "
       "RUN.plc|FIELD "
       "[options]\n"},
      {"no component from the name", "--identify field.dat", 1,
       "qbem-batch: The component of \"field.dat\" does not follow from its extension: give it with "
       "--component "
       "ex|ey|ez|hx|hy|hz\n"},
      {"a radius that is none", "--identify a.ex --radius 0", 2,
       "qbem-batch: --radius needs a positive number of grid units, not \"0\"; usage: qbem-batch "
       "RUN.plc|FIELD "
       "[options]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchRun run = RunBatchIn(dir.path(), c.args);
    EXPECT_EQ(run.exit_code, c.code);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
  }
}

#ifdef QBEM_BATCH_WITH_RENDER
// Goes from one picture in three formats through a missing component file to an animation. The
// order matters: tm01.hy is removed halfway, and what follows asks for E only.
TEST(BatchAnalysisTest, VectorDrawsTheTransverseFieldInEachFormat) {
  ScratchFolder dir;
  Generate(dir, "--mode TM01 --component all --points 31 --out tm01");
  const BatchRun run =
      RunBatchIn(dir.path(), "tm01.ez --vector EH --arrows colour --png p --svg s --pdf d --size 300x300");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "p/tm01-vector-EH.png\ns/tm01-vector-EH.svg\nd/tm01-vector-EH.pdf\n");
  // A PNG file starts with the byte 0x89, so the readable letters begin at index 1.
  EXPECT_EQ(testing::ReadAll(dir.path() / "p/tm01-vector-EH.png").substr(1, 3), "PNG");
  EXPECT_NE(testing::ReadAll(dir.path() / "s/tm01-vector-EH.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(testing::ReadAll(dir.path() / "d/tm01-vector-EH.pdf").substr(0, 5), "%PDF-");

  // The refusal must name the missing half of the pair, although the input given is the .ex file.
  std::filesystem::remove(dir.path() / "tm01.hy");
  const BatchRun without_hy = RunBatchIn(dir.path(), "tm01.ex --vector H --png p");
  EXPECT_EQ(without_hy.exit_code, 1);
  EXPECT_EQ(without_hy.err,
            "qbem-batch: The transverse H of tm01 needs both .hx and .hy, and .hy is not there\n");
  const BatchRun frames = RunBatchIn(dir.path(), "tm01 --vector E --phase 15 --animate 24 --png a --svg a");
  ASSERT_EQ(frames.exit_code, 0) << frames.err;
  // 24 PNG frames, 24 SVG frames and one animated PNG make 49 lines.
  EXPECT_EQ(std::count(frames.out.begin(), frames.out.end(), '\n'), 49);
  // The search starts before the final newline, so it finds the end of the line before the last,
  // and the text after it is the last line. The animation is thus listed after its frames.
  EXPECT_EQ(frames.out.substr(frames.out.rfind('\n', frames.out.size() - 2) + 1), "a/tm01-vector-E.apng\n");
  // 24 frames over 360 degrees stand 15 degrees apart, so 105 is one of them, and so is 0, whether
  // the count starts at 0 or at 15. File names pad the phase to three digits.
  EXPECT_NE(testing::ReadAll(dir.path() / "a/tm01-vector-E-phase105.svg").find("tm01: E, phase 105\u00b0"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a/tm01-vector-E-phase000.png"));
  const BatchRun no_folder = RunBatchIn(dir.path(), "tm01.ex --vector E");
  EXPECT_EQ(no_folder.exit_code, 2);
  EXPECT_EQ(no_folder.err,
            "qbem-batch: --vector draws into the folders of --png, --svg or --pdf: give one of them\n");
}
#endif

}  // namespace
}  // namespace qbem

#endif
