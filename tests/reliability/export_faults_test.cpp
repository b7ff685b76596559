// Faults while an export file is written: places that cannot take a file, a device that fills,
// a write that fails halfway, and files moved under a running write. Every case must end with a
// message naming the file and the reason, the previous file as it was and no temporary left.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/error.h"
#include "export/data_export.h"
#include "export/xy_data_file.h"
#include "io/atomic_file.h"
#include "mainwindow/parameter_file.h"
#include "reliability/inventory_support.h"
#include "reliability/reliability_support.h"
#include "support/batch_run.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::FailureOf;
using testing::FileSizeLimit;
using testing::ScratchFolder;

constexpr const char* kGood = "xmin=-5,xmax=5,ymin=-5,ymax=5\r\n\r\n\r\n";

// Enough records to pass the writer's buffer, so the failure comes from a write in the middle.
void WriteManyRecords(XYDataFile& xy) {
  for (int k = 0; k < 40000; ++k) xy.WriteSegmentRecord(k * 0.001, -k * 0.002, k * 0.003, 1.5);
}

TEST(ExportFaultsTest, PlacesThatCannotTakeAFileAreNamedAndLeaveNothing) {
  ScratchFolder folder;
  folder.Write("plain.txt", "a file, not a folder");
  std::filesystem::create_directory(folder.path() / "sub");
  ASSERT_EQ(mkfifo(folder.PathOf("pipe.xy").c_str(), 0644), 0);
  const auto before = folder.Contents();

  const struct Case {
    const char* name;
    std::string path;
    std::string fragment;
  } cases[] = {
      {"missing folder", folder.PathOf("missing/out.xyb"), "missing/out.xyb: No such file or directory"},
      {"parent is a file", folder.PathOf("plain.txt/out.xyb"), "plain.txt/out.xyb: Not a directory"},
      {"target is a folder", folder.PathOf("sub"), "sub: it is a folder"},
      {"target is a pipe", folder.PathOf("pipe.xy"), "pipe.xy: it is not a regular file"},
      {"no name", "", "No output file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = FailureOf([&] {
      XYDataFile xy(c.path);
      WriteManyRecords(xy);
      xy.Close();
    });
    EXPECT_TRUE(Contains(message, c.fragment));
    EXPECT_EQ(folder.Contents(), before);
  }
}

// A device node of our own with the numbers of the full or the null device, so that no test ever
// writes to (or, if the writer regressed, renames over) the machine's own /dev entries.
std::string MakeDevice(const ScratchFolder& folder, const char* name, unsigned minor) {
  const std::string path = folder.PathOf(name);
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
  return path;
}

bool IsCharacterDevice(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

TEST(ExportFaultsTest, FullDeviceIsReportedAndStaysADevice) {
  ScratchFolder folder;
  const std::string full = MakeDevice(folder, "full", 7);
  const std::string null = MakeDevice(folder, "null", 3);
  if (full.empty() || null.empty()) GTEST_SKIP() << "cannot make device nodes here";

  const std::string message = FailureOf([&] {
    XYDataFile xy(full);
    WriteManyRecords(xy);
    xy.Close();
  });
  EXPECT_TRUE(Contains(message, "Could not write " + full + ": No space left on device"));
  // A short file fails only when it is flushed at the close.
  EXPECT_TRUE(Contains(FailureOf([&] {
                         XYDataFile xy(full);
                         xy.WriteTextLine("xmin=-5");
                         xy.Close();
                       }),
                       "No space left on device"));
  EXPECT_TRUE(IsCharacterDevice(full));

  // The null device takes everything: the export succeeds and the device stays.
  EXPECT_EQ(FailureOf([&] {
              XYDataFile xy(null);
              WriteManyRecords(xy);
              xy.Close();
            }),
            "(no error)");
  EXPECT_TRUE(IsCharacterDevice(null));
  EXPECT_EQ(folder.Contents().size(), 2u);  // the two nodes, no temporary beside them
}

TEST(ExportFaultsTest, WriteFailingHalfwayKeepsThePreviousFile) {
  ScratchFolder folder;
  const std::string path = folder.Write("te11ex.xyb", kGood);
  const auto before = folder.Contents();
  std::string message;
  {
    FileSizeLimit limit(64 * 1024);
    message = FailureOf([&] {
      XYDataFile xy(path);
      WriteManyRecords(xy);
      xy.Close();
    });
  }
  EXPECT_TRUE(Contains(message, "Could not write " + path + ": File too large"));
  EXPECT_EQ(folder.Contents(), before);
}

TEST(ExportFaultsTest, FilesMovedDuringTheWrite) {
  ScratchFolder folder;
  const std::string path = folder.Write("te11ex.xyb", kGood);

  // Another program replaces the file while the run writes: the finished file takes its place
  // whole, never mixed with the other one.
  {
    XYDataFile xy(path);
    xy.WriteTextLine("xmin=-9,xmax=9,ymin=-9,ymax=9");
    folder.Write("te11ex.xyb", "written by someone else\r\n");
    xy.WriteSegmentRecord(1, 2, 3, 4);
    xy.Close();
  }
  EXPECT_EQ(testing::ReadAll(path), "xmin=-9,xmax=9,ymin=-9,ymax=9\r\n" + PointLineText(1, 2) + "\r\n" +
                                        PointLineText(3, 4) + "\r\n\r\n");

  // A named temporary is removed under the run: the rename fails, the file there stays.
  testing::NamedTemporaries named;
  folder.Write("te11ex.xyb", kGood);
  const auto before = folder.Contents();
  const std::string message = FailureOf([&] {
    XYDataFile xy(path);
    xy.WriteTextLine("xmin=-9");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().filename() != "te11ex.xyb") std::filesystem::remove(entry.path());
    }
    xy.Close();
  });
  EXPECT_TRUE(Contains(message, "Could not replace " + path + ": No such file or directory"));
  EXPECT_EQ(folder.Contents(), before);
}

TEST(ExportFaultsTest, LinkedFileIsReplacedAndTheLinkKept) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "real");
  const std::string real = folder.Write("real/te11ex.xyb", kGood);
  std::filesystem::create_symlink("real/te11ex.xyb", folder.path() / "te11ex.xyb");
  {
    XYDataFile xy(folder.PathOf("te11ex.xyb"));
    xy.WriteTextLine("xmin=-9");
    xy.Close();
  }
  const auto after = folder.Contents();
  EXPECT_EQ(after.at("te11ex.xyb"), "<link real/te11ex.xyb>");
  EXPECT_EQ(after.at("real/te11ex.xyb"), "xmin=-9\r\n");
  EXPECT_EQ(after.size(), 3u);
}

// The same faults met by a run and by Save: the message names the file, the files of the last good
// run (and the parameter file) stay as they were, and no temporary is left. A place that takes no
// file is found when the first XY data file is created, before a picture is cleared.
TEST(ExportFaultsTest, RunAndSaveIntoPlacesThatTakeNoFile) {
  const struct Case {
    const char* name;
    std::function<std::string(testing::InventoryRun&)> place;  // the output stem or parameter file
    std::string fragment;
  } cases[] = {
      {"missing folder", [](testing::InventoryRun& r) { return r.folder.PathOf("missing/te11ex"); },
       "No such file or directory"},
      {"parent is a file", [](testing::InventoryRun& r) { return r.folder.PathOf("good.ex/te11ex"); },
       "Not a directory"},
      {"the file's place is a folder",
       [](testing::InventoryRun& r) {
         std::filesystem::create_directory(r.folder.path() / "te11ex.xyb");
         std::filesystem::create_directory(r.folder.path() / "te11ex.plc");
         return r.folder.PathOf("te11ex");
       },
       "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InventoryRun run;
    const std::string stem = c.place(run);
    const auto files = run.folder.Contents();
    const std::string pictures = run.Pictures();
    run.model.SetText(TextBox::txtOutputFileName, stem);
    EXPECT_TRUE(Contains(FailureOf([&] { run.Run(); }), stem + ".xyb: " + c.fragment));
    EXPECT_EQ(run.Pictures(), pictures);

    run.model.SetText(TextBox::txtParameterFileName, stem + ".plc");
    EXPECT_TRUE(Contains(FailureOf([&] { WriteParameterFile(run.model); }), stem + ".plc: " + c.fragment));
    EXPECT_EQ(run.folder.Contents(), files);
  }
}

TEST(ExportFaultsTest, RunAndSaveOntoAFullDeviceKeepTheDevice) {
  testing::InventoryRun run;
  const std::string full = MakeDevice(run.folder, "full.xyb", 7);
  if (full.empty()) GTEST_SKIP() << "cannot make device nodes here";
  // The output stem "full" puts the XY data file on the device.
  run.model.SetText(TextBox::txtOutputFileName, run.folder.PathOf("full"));
  EXPECT_TRUE(
      Contains(FailureOf([&] { run.Run(); }), "Could not write " + full + ": No space left on device"));
  run.model.SetText(TextBox::txtParameterFileName, full);
  EXPECT_TRUE(Contains(FailureOf([&] { WriteParameterFile(run.model); }), "No space left on device"));
  EXPECT_TRUE(IsCharacterDevice(full));
}

TEST(ExportFaultsTest, RunAndSaveFailingHalfwayKeepThePreviousFiles) {
  testing::InventoryRun run;
  WriteParameterFile(run.model);
  const auto files = run.folder.Contents();
  std::string run_message, save_message;
  {
    FileSizeLimit limit(100);  // below the XY data file's size, and below the parameter line's
    run_message = FailureOf([&] { run.Run(); });
    save_message = FailureOf([&] { WriteParameterFile(run.model); });
  }
  EXPECT_TRUE(Contains(run_message, "goodex.xyb: File too large"));
  EXPECT_TRUE(Contains(save_message, "goodex.plc: File too large"));
  EXPECT_EQ(run.folder.Contents(), files);
}

// The data exports of a run are one group: a failure in any of them leaves every old one.
TEST(ExportFaultsTest, DataExportsFailingHalfwayKeepEveryOldOne) {
  ScratchFolder dir;
  dir.Write("d_grid.csv", "old\r\n");
  dir.Write("d_field.csv", "old\r\n");
  const auto before = dir.Contents();
  std::string message;
  {
    FileSizeLimit limit(1000);  // the small file fits, the big one does not
    message = FailureOf([&] {
      WriteFilesTogether(
          {{dir / "d_grid.csv", std::string(100, 'g')}, {dir / "d_field.csv", std::string(5000, 'f')}});
    });
  }
  EXPECT_TRUE(Contains(message, "d_field.csv: File too large")) << message;
  EXPECT_EQ(dir.Contents(), before);
}

#ifdef QBEM_BATCH_EXE
// What a run writes is checked before anything is replaced: a script name one byte too long for
// the file system stops the run with the old pair in place.
TEST(ExportFaultsTest, AGroupWithANameTooLongReplacesNothing) {
  ScratchFolder dir;
  dir.Write("f.ex", testing::BumpFieldText(9));
  const std::string stem(250, 's');  // ".xyb" fits in 255 bytes, ".xyb.gp" does not
  ASSERT_EQ(testing::RunBatchIn(dir.path(), "f.ex --figures 1 --output " + stem).exit_code, 0);
  const auto before = dir.Contents();
  const testing::BatchRun run =
      testing::RunBatchIn(dir.path(), "f.ex --figures 1 --azimuth 200 --gnuplot --output " + stem);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Contains(run.err, stem + ".xyb.gp: File name too long")) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.Contents(), before);
}

// Under a file size limit the write fails, and the run says so in one line with exit code 1,
// rather than dying of SIGXFSZ without a word.
TEST(ExportFaultsTest, AFileSizeLimitIsOneLineAndExitCodeOne) {
  ScratchFolder dir;
  dir.Write("f.ex", testing::BumpFieldText(61));
  const std::string command = "cd '" + dir.path().string() +
                              "' && ulimit -f 8 && '" QBEM_BATCH_EXE "' f.ex --figures 1 --output out 2> '" +
                              (dir / "err") + "' > /dev/null";
  const int status = std::system(command.c_str());
  const std::string err = testing::ReadAll(dir / "err");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_TRUE(Contains(err, "out.xyb: File too large")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  std::filesystem::remove(dir / "err");
  EXPECT_EQ(dir.Contents().size(), 1u);  // the field data file alone: no temporary, no lock
}

// --save-plc onto a file the run reads or writes would destroy it: refused before the run.
TEST(ExportFaultsTest, SavedSettingsOntoAFileOfTheRunAreRefused) {
  ScratchFolder dir;
  dir.Write("f.ex", testing::BumpFieldText(9));
  ASSERT_EQ(testing::RunBatchIn(dir.path(), "f.ex --figures 1 --output out").exit_code, 0);
  const auto before = dir.Contents();
  const struct Case {
    const char* name;
    const char* file;
    const char* what;
  } cases[] = {
      {"the field data file", "f.ex", "the run's input"},
      {"the same file by another name", "./sub/../f.ex", "the run's input"},
      {"the XY data file", "out.xyb", "an export file of the run"},
      {"a data export", "data/out_grid.npy", "a data export of the run"},
  };
  std::filesystem::create_directory(dir / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::BatchRun run = testing::RunBatchIn(
        dir.path(), std::string("f.ex --figures 1 --output out --data data --save-plc ") + c.file);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(Contains(run.err, std::string("--save-plc ") + c.file + " names " + c.what)) << run.err;
    EXPECT_EQ(run.out, "");
    auto after = dir.Contents();
    after.erase("sub");
    EXPECT_EQ(after, before);
  }
}
#endif

}  // namespace
}  // namespace qbem
