// The lock on an output stem: a file beside the outputs that nothing planted at its place can
// switch off, hang or turn against another file, the same lock whatever the temporary folder,
// and gone after every exit a process survives.

#include "io/stem_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "reliability/reliability_support.h"
#include "support/as_user.h"
#include "support/test_files.h"

namespace qbem {
namespace {

using std::chrono::milliseconds;
using testing::Contains;
using testing::FailureOf;
using testing::ScratchFolder;

TEST(StemLockTest, LivesBesideTheOutputsWhateverTheTemporaryFolder) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_text = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", dir.PathOf("a").c_str(), 1);
  StemLock first(dir / "te11ex");
  ASSERT_TRUE(first.held());
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / ".te11ex.lock"));
  EXPECT_EQ(std::filesystem::status(dir / ".te11ex.lock").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A session with another temporary folder, and another spelling of the folder, meet it.
  ::setenv("TMPDIR", dir.PathOf("b").c_str(), 1);
  EXPECT_TRUE(Contains(FailureOf([&] { StemLock second(dir / "b/../te11ex", milliseconds(0)); }),
                       "another run is writing them"));
  if (saved != nullptr) {
    ::setenv("TMPDIR", saved_text.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  // A stem too long for ".STEM.lock" keeps 200 bytes of itself and a hash of the whole.
  const std::string long_stem(254, 's');
  const std::string name = StemLock::LockNameOf(long_stem);
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.substr(0, 201), "." + std::string(200, 's'));
  EXPECT_NE(name, StemLock::LockNameOf(std::string(253, 's') + "t"));
}

// What anyone could put at the lock's place is refused at once, named, and left as it was.
TEST(StemLockTest, WhatStandsAtTheLocksPlaceIsRefusedAtOnce) {
  const struct Case {
    const char* name;
    std::function<void(const ScratchFolder&)> plant;
    const char* reason;
  } cases[] = {
      {"a link to another file",
       [](const ScratchFolder& d) { std::filesystem::create_symlink(d / "shadow", d / ".out.lock"); },
       "it is a symbolic link"},
      {"a dangling link",
       [](const ScratchFolder& d) { std::filesystem::create_symlink(d / "nowhere", d / ".out.lock"); },
       "it is a symbolic link"},
      {"a folder", [](const ScratchFolder& d) { std::filesystem::create_directory(d / ".out.lock"); },
       "it is a folder"},
      {"a FIFO, which would hang an open",
       [](const ScratchFolder& d) { ::mkfifo(d.PathOf(".out.lock").c_str(), 0666); }, "it is a FIFO"},
      {"a hard link to another file",
       [](const ScratchFolder& d) { std::filesystem::create_hard_link(d / "shadow", d / ".out.lock"); },
       "it has other names (hard links)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    dir.Write("shadow", "secret\r\n");
    ::chmod(dir.PathOf("shadow").c_str(), 0000);
    c.plant(dir);
    const auto before = dir.Contents();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf([&] { StemLock lock(dir / "out"); }),
              "Could not take the lock " + dir.PathOf(".out.lock") + " on the output file name " +
                  dir.PathOf("out") + ": " + c.reason);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000));
    EXPECT_EQ(dir.Contents(), before);
    struct stat shadow {};
    ASSERT_EQ(::stat(dir.PathOf("shadow").c_str(), &shadow), 0);
    EXPECT_EQ(shadow.st_mode & 07777, 0u);  // never chmodded
  }
  if (::geteuid() == 0) {  // a device node, as only root can make one
    ScratchFolder dir;
    ASSERT_EQ(::mknod(dir.PathOf(".out.lock").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_TRUE(Contains(FailureOf([&] { StemLock lock(dir / "out"); }), ": it is a device"));
  }
}

// Another user can neither take the lock from its owner nor hold it against the owner's runs.
TEST(StemLockTest, AnotherUserCannotHoldTheLock) {
  if (!testing::CanSwitchUsers()) GTEST_SKIP() << "only root can play another user";
  ScratchFolder dir;
  ::chmod(dir.path().c_str(), 0755);
  StemLock mine(dir / "out");
  ASSERT_TRUE(mine.held());
  const std::string lock_file = dir / ".out.lock";
  const testing::ChildOutcome other = testing::RunAsUser(testing::kNobody, [&](std::string& report) {
    const int fd = ::open(lock_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    report = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? "took the lock" : "opened the lock file";
    return 1;
  });
  EXPECT_EQ(other.exit_code, 0) << other.report;
}

// Ctrl+C and SIGTERM: the process dies of the signal, and its lock file goes with it.
TEST(StemLockTest, TheLockFileGoesWhenTheRunIsInterrupted) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ScratchFolder dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      StemLock lock(dir / "out");
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_TRUE(std::filesystem::exists(dir / ".out.lock"));
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number);
    EXPECT_FALSE(std::filesystem::exists(dir / ".out.lock"));
  }
}

}  // namespace
}  // namespace qbem
