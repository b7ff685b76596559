// Links that another user planted in a shared folder: a run, as root or as an unprivileged user,
// follows a link only where the kernel's rule for sticky world-writable folders lets it, and names
// the link it refuses; the file the link points at stays as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/error.h"
#include "export/data_export.h"
#include "io/atomic_file.h"
#include "reliability/inventory_support.h"
#include "support/as_user.h"
#include "support/batch_run.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using testing::kNobody;
using testing::kOtherUser;
using testing::ReadAll;
using testing::RunAsUser;
using testing::ScratchFolder;

int WriteAs(const std::string& path, std::string& report) {
  try {
    AtomicFile file(path);
    file.Write("new\r\n");
    file.Commit();
    return 0;
  } catch (const Error& e) {
    report = e.what();
    return 1;
  }
}

// A folder for the scenarios: "shared" is sticky and world-writable, as /tmp is; "plain" is
// root's own, open to all for reading; "victims" holds the files the links point at.
class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanSwitchUsers()) GTEST_SKIP() << "only root can play the other users";
    for (const char* name : {"shared", "plain", "victims"}) std::filesystem::create_directory(dir / name);
    ::chmod(dir.PathOf("shared").c_str(), 01777);
    ::chmod(dir.PathOf("victims").c_str(), 0777);
    ::chmod(dir.path().c_str(), 0755);
  }
  // A link at `at` to `target`, owned by `owner`.
  void Plant(const std::string& at, const std::string& target, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), dir.PathOf(at).c_str()), 0) << at;
    ASSERT_EQ(::lchown(dir.PathOf(at).c_str(), owner, owner), 0) << at;
  }
  // A file of `owner` with the text "old".
  void Victim(const std::string& name, uid_t owner) {
    dir.Write(name, "old\r\n");
    ASSERT_EQ(::chown(dir.PathOf(name).c_str(), owner, owner), 0);
  }

  ScratchFolder dir;
};

TEST_F(SharedFolderTest, ALinkIsFollowedOnlyAsTheKernelsRuleForSharedFoldersAllows) {
  const struct Case {
    const char* name;
    uid_t runner;
    const char* link;  // where the link stands
    uid_t link_owner;
    const char* written;  // the path the run writes
    bool followed;
  } cases[] = {
      {"a root run, another user's link in the shared folder", 0, "shared/out.gpb", kOtherUser,
       "shared/out.gpb", false},
      {"a user's run, a third user's link in the shared folder", kNobody, "shared/out.gpb", kOtherUser,
       "shared/out.gpb", false},
      {"a root run, another user's link to a folder on the way", 0, "shared/sub", kOtherUser,
       "shared/sub/victim", false},
      {"a user's run, the user's own link", kNobody, "shared/out.gpb", kNobody, "shared/out.gpb", true},
      {"a user's run, a link of the shared folder's owner", kNobody, "shared/out.gpb", 0, "shared/out.gpb",
       true},
      {"a root run, another user's link in a folder that is not shared", 0, "plain/out.gpb", kOtherUser,
       "plain/out.gpb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool to_folder = std::string(c.link) == "shared/sub";
    Victim("victims/victim", c.runner);
    Plant(c.link, to_folder ? dir.PathOf("victims") : dir.PathOf("victims/victim"), c.link_owner);
    const std::string written = dir.PathOf(c.written);
    const testing::ChildOutcome outcome =
        RunAsUser(c.runner, [&](std::string& report) { return WriteAs(written, report); });
    EXPECT_EQ(ReadAll(dir.PathOf("victims/victim")), c.followed ? "new\r\n" : "old\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf(c.link)));
    if (c.followed) {
      EXPECT_EQ(outcome.exit_code, 0) << outcome.report;
    } else {
      EXPECT_EQ(outcome.exit_code, 1);
      EXPECT_EQ(outcome.report, "Could not create " + written + ": the symbolic link " + dir.PathOf(c.link) +
                                    " belongs to another user (user ID " + std::to_string(c.link_owner) +
                                    ") in a folder that everyone may write, so it is not followed");
    }
    std::filesystem::remove(dir.PathOf(c.link));
    std::filesystem::remove(dir.PathOf("victims/victim"));
  }
}

// In a sticky folder a file of another user cannot be renamed over: a group with one is refused
// when its files are opened, before any of them has replaced an old one.
TEST_F(SharedFolderTest, AGroupWithAFileOfAnotherUserInASharedFolderReplacesNothing) {
  Victim("shared/out.xyb", kNobody);
  Victim("shared/out.gpb", kOtherUser);
  ::chmod(dir.PathOf("shared/out.gpb").c_str(), 0666);
  const testing::ChildOutcome outcome = RunAsUser(kNobody, [&](std::string& report) {
    try {
      WriteFilesTogether({{dir / "shared/out.xyb", "new\r\n"}, {dir / "shared/out.gpb", "new\r\n"}});
      return 0;
    } catch (const Error& e) {
      report = e.what();
      return 1;
    }
  });
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.report, "Could not replace " + dir.PathOf("shared/out.gpb") +
                                ": it belongs to another user (user ID 65533) in a sticky folder");
  EXPECT_EQ(ReadAll(dir.PathOf("shared/out.xyb")), "old\r\n");
  EXPECT_EQ(ReadAll(dir.PathOf("shared/out.gpb")), "old\r\n");
}

#ifdef QBEM_BATCH_EXE
// The run as a user starts it: a link planted beside the output stem stops the run before any
// file of it is replaced.
TEST_F(SharedFolderTest, ABatchRunMeetingAPlantedLinkReplacesNothing) {
  dir.Write("shared/f.ex", testing::BumpFieldText(9));
  const testing::BatchRun first = testing::RunBatchIn(dir.PathOf("shared"), "f.ex --figures 1 --output out");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  Victim("victims/passwd", 0);
  std::filesystem::remove(dir.PathOf("shared/out.gpb"));
  Plant("shared/out.gpb", dir.PathOf("victims/passwd"), kOtherUser);
  const auto before = dir.Contents();
  const testing::BatchRun run = testing::RunBatchIn(dir.PathOf("shared"), "f.ex --figures 1 --output out");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("Could not create out.gpb: the symbolic link out.gpb belongs to another user"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.Contents(), before);
}
#endif

}  // namespace
}  // namespace qbem
