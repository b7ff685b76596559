// qbem-batch over many inputs: each input's files complete and named after its own stem, one line
// per failed input and exit 1, the progress line only on a terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/batch_run.h"
#include "support/field_file_writer.h"
#include "support/messages.h"
#include "support/test_files.h"

#ifdef QBEM_BATCH_EXE

namespace qbem {
namespace {

namespace fs = std::filesystem;
using testing::BatchRun;
using testing::Contains;
using testing::ReadAll;
using testing::RunBatchIn;
using testing::ScratchFolder;

// The seed changes the pattern, so two inputs give different files and a mix-up between parallel
// runs shows in the comparison.
std::string SmallField(int n, int seed) {
  return testing::FieldFileText(
      n, [seed](int i, int j) { return std::pair((i * seed + j * j) % 11 + 0.25, -0.5); },
      {.separator = ", "});
}

// Gathers the lines that end in a newline. Being a set, it forgets their order and merges repeats,
// and text after the last newline is not counted.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.insert(text.substr(start, end - start));
  return lines;
}

// Names of the direct entries, subfolders included, without their paths. The set makes the
// comparison independent of the order in which the file system lists them.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Runs each good input by itself to get reference files, then all inputs together with a broken
// one in the middle, and compares the results byte for byte.
TEST(BatchManyTest, EachInputRunsAsAloneAndOnlyTheFailureIsNamed) {
  ScratchFolder dir;
  for (const char* folder : {"alone/", "many/"}) {
    fs::create_directories(dir.path() / folder);
    dir.Write(std::string(folder) + "a.ex", SmallField(9, 3));
    dir.Write(std::string(folder) + "b.ex", SmallField(9, 5));
    // The third line holds a word where a number belongs, which is the place the error message
    // must give.
    dir.Write(std::string(folder) + "bad.ex", "1, 9\r\n1, 2\r\nx, 3\r\n");
  }
  for (const char* one : {"a.ex", "b.ex"}) {
    const BatchRun alone =
        RunBatchIn(dir.path() / "alone", std::string(one) + " --figures 2 --hidden --output-dir out");
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
  }
  const std::set<std::string> expected = {"aex.xyc", "aex.gpc", "aex.xya", "aex.gpa",
                                          "bex.xyc", "bex.gpc", "bex.xya", "bex.gpa"};
  ASSERT_EQ(FilesIn(dir.path() / "alone" / "out"), expected);
  // One worker, as many workers as inputs, and the default count must all lead to the same files.
  for (const char* jobs : {"--jobs 1", "--jobs 3", ""}) {
    SCOPED_TRACE(jobs[0] ? jobs : "default jobs");
    // Without this, files left by the previous round could stand in for ones this round failed to
    // write.
    fs::remove_all(dir.path() / "many" / "out");
    const BatchRun run = RunBatchIn(
        dir.path() / "many", std::string("a.ex bad.ex b.ex --figures 2 --hidden --output-dir out ") + jobs);
    EXPECT_EQ(run.exit_code, 1);
    // One line, naming the failed input and its reason; nothing about the others.
    EXPECT_TRUE(run.err.starts_with("qbem-batch: bad.ex: ")) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(Contains(run.err, "line 3, item 1: \"x\""));
    // The others' files, each under its own stem, byte for byte those of a run alone.
    EXPECT_EQ(FilesIn(dir.path() / "many" / "out"), expected);
    for (const std::string& name : expected) {
      EXPECT_TRUE(ReadAll(dir.path() / "many" / "out" / name) == ReadAll(dir.path() / "alone" / "out" / name))
          << name;
    }
    // Only the names are compared, as a set, so the order in which parallel inputs finish does not
    // matter.
    std::set<std::string> listed;
    for (const std::string& line : Lines(run.out)) listed.insert(fs::path(line).filename().string());
    EXPECT_EQ(listed, expected);
  }
}

// The last case has two inputs called a.ex in different folders, which would both use the stem aex
// in the one output folder.
TEST(BatchManyTest, OptionsThatNameOneFileAreRefusedForMany) {
  ScratchFolder dir;
  dir.Write("a.ex", SmallField(5, 3));
  dir.Write("b.ex", SmallField(5, 5));
  std::filesystem::create_directories(dir.path() / "other");
  dir.Write("other/a.ex", SmallField(5, 7));
  for (const char* args : {"a.ex b.ex --output x", "a.ex b.ex --save-plc x.plc", "a.ex b.ex --jobs 0",
                           "a.ex other/a.ex b.ex --output-dir out"}) {
    SCOPED_TRACE(args);
    const BatchRun run = RunBatchIn(dir.path(), args);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    // The listing is unchanged, so the refusal came before an output folder or a parameter file
    // was made.
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.ex", "b.ex", "other"}));
  }
}

// stderr on a pseudo-terminal: the progress line comes, is rubbed out at the end, and the end
// leaves no line of it behind; with stderr on a file, nothing but the messages.
TEST(BatchManyTest, ProgressGoesOnlyToATerminal) {
  ScratchFolder dir;
  std::string inputs;
  for (int k = 0; k < 4; ++k)
    inputs += " " + dir.Write("f" + std::to_string(k) + ".ex", SmallField(41, k + 2));
  // The child gets the terminal end as its standard error, and the test reads what appears there
  // from the master end.
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(terminal, 2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    // With exec the program takes the place of the shell, so the process waited for below is
    // qbem-batch itself and its exit status arrives directly.
    const std::string command = "exec '" QBEM_BATCH_EXE "'" + inputs +
                                " --figures 2 --hidden --jobs 2 --output-dir '" +
                                (dir.path() / "out").string() + "'";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(terminal);
  std::string shown;
  char buffer[4096];
  // Reads until the terminal is closed or stays silent for 20 seconds. The parent closed its own
  // copy of the terminal end first; while that stayed open, the read would not report the end.
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 20000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has closed the terminal
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_TRUE(Contains(shown, "qbem-batch: 0 of 4 done, "));
  EXPECT_TRUE(Contains(shown, " elapsed"));
  // Carriage return and the escape sequence that erases to the end of the line: the last thing
  // sent must wipe the progress text.
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  // A newline would leave a progress line standing on the screen above the cursor.
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;

  const BatchRun quiet = RunBatchIn(dir.path(), inputs + " --figures 2 --jobs 2 --output-dir quiet");
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace qbem

#endif
