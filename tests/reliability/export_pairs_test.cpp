// An XY data file and its parameter file are one pair: a run that fails between them, or that
// meets another run on the same output stem, leaves pairs that belong together.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "io/stem_lock.h"
#include "reliability/inventory_support.h"
#include "reliability/reliability_support.h"
#include "support/batch_run.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::FailureOf;
using testing::FileSizeLimit;

std::size_t SizeOf(const testing::InventoryRun& run, const std::string& name) {
  return run.folder.Contents().at(name).size();
}

// The limit lets the first files of the run through and stops a later one: the files that were
// complete must not go into place without the rest.
TEST(ExportPairsTest, AFullDiskBetweenTheFilesOfARunKeepsEveryOldFile) {
  const struct Case {
    const char* name;
    bool two_figures;
    std::vector<std::string> passing, failing;  // files smaller and larger than the limit
  } cases[] = {
      {"one figure: .xyb fits, .gpb does not", false, {"goodex.xyb"}, {"goodex.gpb"}},
      {"two figures: the map's pair fits, .xya does not", true, {"goodex.xyc", "goodex.gpc"}, {"goodex.xya"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InventoryRun run;
    run.model.SetText(TextBox::txtStepXY, c.two_figures ? "1" : "4");  // a tiny .xyb: 3 x 3 points
    if (c.two_figures) {
      run.model.SelectOption(OptionButton::Option1);
      run.model.SetText(TextBox::txtContour, "20");  // few contours: a map file smaller than the wireframe's
    }
    run.Run();
    std::size_t limit = 0, over = SIZE_MAX;
    for (const auto& name : c.passing) limit = std::max(limit, SizeOf(run, name));
    for (const auto& name : c.failing) over = std::min(over, SizeOf(run, name));
    ASSERT_LT(limit, over);
    run.model.SetText(TextBox::txtAzimuthal, "200");  // new files differ from the old ones
    const auto before = run.folder.Contents();
    std::string message;
    {
      FileSizeLimit small(limit + 1);
      message = FailureOf([&] { run.Run(); });
    }
    EXPECT_TRUE(Contains(message, c.failing.front() + ": File too large"));
    EXPECT_EQ(run.folder.Contents(), before);
  }
}

class WaitingHooks : public OverviewHooks {
 public:
  std::chrono::milliseconds ExportLockWait() const override { return std::chrono::milliseconds(100); }
  void Wrote(const std::string& path) override { wrote.push_back(path); }
  std::vector<std::string> wrote;
};

TEST(ExportPairsTest, ARunOnAStemThatAnotherRunWritesWaitsThenNamesTheStem) {
  testing::InventoryRun run;
  const std::string stem = run.folder.PathOf("goodex");
  const auto before = run.folder.Contents();
  WaitingHooks hooks;
  {
    StemLock other_run(stem);
    ASSERT_TRUE(other_run.held());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Contains(
        FailureOf([&] {
          Overview(run.session, run.model.controls(), run.figures, OverviewMode::kExporting, &hooks);
        }),
        "Could not write the files of the output file name " + stem + ": another run is writing them"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    auto during = run.folder.Contents();
    EXPECT_EQ(during.erase(".goodex.lock"), 1u);  // the other run's lock, beside the outputs
    EXPECT_EQ(during, before);
  }
  // Once the other run is done, the stem is free and no lock file stays behind.
  Overview(run.session, run.model.controls(), run.figures, OverviewMode::kExporting, &hooks);
  EXPECT_EQ(hooks.wrote, (std::vector<std::string>{stem + ".xyb", stem + ".gpb"}));
  EXPECT_EQ(run.folder.Contents().count(".goodex.lock"), 0u);
  StemLock after(stem, std::chrono::milliseconds(0));
  EXPECT_TRUE(after.held());
}

#ifdef QBEM_BATCH_EXE
// Two batch runs at once on one stem, with steps that give pairs of different lengths: every pair
// left behind belongs together (its parameter file counts the lines its XY data file has).
TEST(ExportPairsTest, TwoConcurrentBatchRunsLeaveMatchingPairs) {
  testing::ScratchFolder folder;
  folder.Write("bump.ex", testing::BumpFieldText(61));
  for (const char* step : {"1", "3"}) {
    folder.Write(std::string("step") + step + ".plc",
                 std::string("0,0,1,0,0,0,\"bump.ex\",\"out\",\"x.plc\",\"\",61,61,") + step + "," + step +
                     ",1,0,0,10,225,45,0.1,\"0\",\"\",\"\",1,1,0,0,1,0,1,1\r\n");
  }
  const std::string command = "cd " + folder.path().string() +
                              " && { " QBEM_BATCH_EXE " step1.plc >/dev/null & a=$!; " +
                              QBEM_BATCH_EXE " step3.plc >/dev/null & b=$!; wait $a && wait $b; }";
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const int status = std::system(("bash -c '" + command + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto xy = testing::CrLfLines(testing::ReadAll(folder.PathOf("out.xyb")));
    const auto gp = testing::CrLfLines(testing::ReadAll(folder.PathOf("out.gpb")));
    ASSERT_GT(gp.size(), 20u);
    EXPECT_EQ(gp[19], " " + std::to_string(xy.size() - 3));  // MaxNData
  }
}

// The lock holds between processes: a batch run on a stem that another process is writing waits,
// then fails naming the stem, and leaves the files as they were.
TEST(ExportPairsTest, ABatchRunOnAStemAnotherProcessWritesFailsNamingIt) {
  testing::ScratchFolder folder;
  folder.Write("bump.ex", testing::BumpFieldText(9));
  const std::string old_xyb = folder.Write("out.xyb", "old\r\n");
  const auto before = folder.Contents();
  StemLock other_run(folder.PathOf("out"));
  const testing::BatchRun run = testing::RunBatchIn(folder.path(), "bump.ex --figures 1 --output out");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Contains(run.err, "output file name out: another run is writing them (process " +
                                    std::to_string(::getpid()) + " of user "))
      << run.err;
  EXPECT_EQ(run.out, "");
  auto during = folder.Contents();
  EXPECT_EQ(during.erase(".out.lock"), 1u);
  EXPECT_EQ(during, before);
}

#ifdef QBEM_BATCH_WITH_RENDER
// qbem-batch paints its pictures while its export files are still being finished: when those
// fail, no picture is written either, and every old file stays as it was.
TEST(ExportPairsTest, ABatchRunWhoseExportFailsWritesNoPicture) {
  testing::ScratchFolder folder;
  folder.Write("bump.ex", testing::BumpFieldText(101));
  const std::string args = "bump.ex --figures 1 --output out --gnuplot --png pics --size 400x400";
  ASSERT_EQ(testing::RunBatchIn(folder.path(), args).exit_code, 0);
  const auto before = folder.Contents();
  std::size_t limit = 0;
  for (const char* small_file : {"out.gpb", "out.xyb.gp", "pics/out-single.png"}) {
    limit = std::max(limit, before.at(small_file).size());
  }
  ASSERT_LT(limit, before.at("out.xyb").size());
  testing::BatchRun run{};
  {
    FileSizeLimit small(limit + 1);  // the picture would fit, the XY data file does not
    run = testing::RunBatchIn(folder.path(), args + " --azimuth 200");
  }
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Contains(run.err, "out.xyb: File too large")) << run.err;
  EXPECT_EQ(run.out, "");
  // Compared whole, not printed: the XY data file holds megabytes.
  const auto after = folder.Contents();
  EXPECT_TRUE(after.at("pics/out-single.png") == before.at("pics/out-single.png"))
      << "the picture was replaced";
  EXPECT_TRUE(after == before);
}
#endif  // QBEM_BATCH_WITH_RENDER
#endif

}  // namespace
}  // namespace qbem
