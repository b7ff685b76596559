// AtomicFile against the files it replaces: names of every legal length, protected files, owner,
// group and extended attributes, symbolic links, and a writer killed by a signal.

#include "io/atomic_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error.h"
#include "reliability/reliability_support.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::FailureOf;
using testing::FileSizeLimit;
using testing::ScratchFolder;

void WriteWhole(const std::string& path, const std::string& text) {
  AtomicFile file(path);
  file.Write(text);
  file.Commit();
}

// Every kind of temporary: the unnamed one where the file system has it, and the named one.
class AtomicFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { AllowUnnamedTemporaries(GetParam()); }
  void TearDown() override { AllowUnnamedTemporaries(true); }
};

TEST_P(AtomicFileTest, NamesAndPathsOfEveryLegalLength) {
  ScratchFolder folder;
  // A folder path that leaves room for a last component up to the 4095 bytes a path may have.
  std::filesystem::path deep = folder.path();
  while (deep.string().size() < 4095 - 255 - 200) deep /= std::string(200, 'd');
  std::filesystem::create_directories(deep);
  const std::size_t room = 4095 - deep.string().size() - 1;

  for (const std::size_t length : {std::size_t{241}, std::size_t{251}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string path = folder.PathOf(std::string(length - 4, 'n') + ".xyb");
    WriteWhole(path, "short folder\r\n");
    EXPECT_EQ(testing::ReadAll(path), "short folder\r\n");
    // The same component at the end of a path of 4095 bytes.
    const std::string longest = (deep / std::string(std::min(length, room), 'p')).string();
    ASSERT_LE(longest.size(), 4095u);
    WriteWhole(longest, "long path\r\n");
    WriteWhole(longest, "long path, again\r\n");
    EXPECT_EQ(testing::ReadAll(longest), "long path, again\r\n");
  }
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(deep)) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 3u);  // no temporary beside the files
}

TEST_P(AtomicFileTest, ReadOnlyFilesAreRefusedAndKept) {
  ScratchFolder folder;
  const std::string path = folder.Write("te11ex.xyb", "old\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const auto before = folder.Contents();
  EXPECT_TRUE(Contains(FailureOf([&] { WriteWhole(path, "new\r\n"); }),
                       "Could not replace " + path + ": the file is read-only"));
  EXPECT_EQ(folder.Contents(), before);
}

TEST_P(AtomicFileTest, ReplacingKeepsModeOwnerGroupAndAttributes) {
  ScratchFolder folder;
  const std::string path = folder.Write("te11ex.gpb", "old\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  const bool has_xattr = ::setxattr(path.c_str(), "user.qbem.note", "kept", 4, 0) == 0;

  WriteWhole(path, "new\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  if (has_xattr) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.qbem.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  }
  EXPECT_EQ(testing::ReadAll(path), "new\r\n");
}

TEST_P(AtomicFileTest, LinksAreFollowedLiveOrDangling) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "real");
  folder.Write("real/live.xyb", "old\r\n");
  std::filesystem::create_symlink("real/live.xyb", folder.path() / "live.xyb");
  std::filesystem::create_symlink("real/dangling.xyb", folder.path() / "dangling.xyb");
  std::filesystem::create_symlink("real/missing/x.xyb", folder.path() / "nowhere.xyb");
  std::filesystem::create_symlink("loop.xyb", folder.path() / "loop.xyb");

  WriteWhole(folder.PathOf("live.xyb"), "new\r\n");
  WriteWhole(folder.PathOf("dangling.xyb"), "created\r\n");
  EXPECT_TRUE(Contains(FailureOf([&] { WriteWhole(folder.PathOf("nowhere.xyb"), "-"); }),
                       "nowhere.xyb: No such file or directory"));
  EXPECT_TRUE(Contains(FailureOf([&] { WriteWhole(folder.PathOf("loop.xyb"), "-"); }),
                       "loop.xyb: Too many levels of symbolic links"));
  const auto after = folder.Contents();
  EXPECT_EQ(after.at("live.xyb"), "<link real/live.xyb>");
  EXPECT_EQ(after.at("dangling.xyb"), "<link real/dangling.xyb>");
  EXPECT_EQ(after.at("real/live.xyb"), "new\r\n");
  EXPECT_EQ(after.at("real/dangling.xyb"), "created\r\n");
  EXPECT_EQ(after.size(), 7u);  // the four links, the folder and its two files
}

// A child writes the file over and over, a group of two at a time, and is killed at a moment
// that differs from round to round. Each file is then whole, old or new, and nothing else is left;
// SIGKILL comes while the data is written, as it cannot be caught.
TEST_P(AtomicFileTest, AWriterKilledBySignalLeavesNoTemporary) {
  ScratchFolder folder;
  const std::string xy = folder.Write("te11ex.xyb", "old xy\r\n");
  const std::string gp = folder.Write("te11ex.gpb", "old gp\r\n");
  const std::string new_xy(3 << 19, 'x');  // more than a buffer, so a kill often lands inside a write
  const std::string new_gp = "new gp\r\n";

  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL};
  for (int round = 0; round < 20; ++round) {
    const int signal_number = signals[round % 5];
    if (signal_number == SIGKILL && !GetParam()) continue;  // a named temporary cannot outlive that
    SCOPED_TRACE(::testing::Message() << "round " << round << ", signal " << signal_number);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      while (true) {
        AtomicFile a(xy), b(gp);
        a.Write(new_xy);
        b.Write(new_gp);
        if (signal_number == SIGKILL) ::pause();
        CommitTogether({&a, &b});
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 997 * round % 9000));
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto after = folder.Contents();
    ASSERT_EQ(after.size(), 2u) << "a temporary was left";
    EXPECT_TRUE(after.at("te11ex.xyb") == "old xy\r\n" || after.at("te11ex.xyb") == new_xy);
    EXPECT_TRUE(after.at("te11ex.gpb") == "old gp\r\n" || after.at("te11ex.gpb") == new_gp);
  }
}

// A big file written in pieces of every size, small ones buffered, big ones written as they are
// and groups of pieces (empty ones among them, more than one call takes) written gathered, holds
// its bytes in order, and the disk space set aside ahead of the writing goes back;
// written again over the first (whose blocks are freed after the rename), likewise.
TEST_P(AtomicFileTest, BigFilesKeepTheirBytesAndNoSpaceBeyond) {
  testing::ScratchFolder folder;
  const std::string path = folder.PathOf("big.xyb");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::string expected;
    {
      AtomicFile file(path);
      for (int k = 0; expected.size() < (std::size_t{21} << 20) - round * 777; ++k) {
        const std::string piece(k % 3 == 0 ? 900000 + k : 1000 + 37 * k,
                                static_cast<char>('a' + (k + round) % 26));
        if (k % 4 == 3) {
          std::vector<std::string> group;
          for (int g = 0; g < 150; ++g) group.push_back(g % 7 == 0 ? "" : piece.substr(0, 10 * g + k));
          const std::vector<std::string_view> views(group.begin(), group.end());
          file.WriteGathered(views.data(), views.size());
          for (const std::string& text : group) expected += text;
          continue;
        }
        file.Write(piece);
        expected += piece;
      }
      file.Commit();
    }
    EXPECT_TRUE(testing::ReadAll(path) == expected);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), expected.size());
    EXPECT_LE(static_cast<std::size_t>(info.st_blocks) * 512, expected.size() + (std::size_t{1} << 20));
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileTest, ::testing::Values(true, false),
                         [](const auto& param_info) { return param_info.param ? "Unnamed" : "Named"; });

}  // namespace
}  // namespace qbem
