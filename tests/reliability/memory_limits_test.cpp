// Memory is checked before it is spent: under a memory limit (setrlimit in a child process) a
// large grid is refused with a message of its own, before the file is read whole or a grid is
// allocated, never with the bare name of an exception.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/error.h"
#include "reliability/inventory_support.h"
#include "reliability/reliability_support.h"

namespace qbem {
namespace {

using testing::Contains;

// A file of `size` bytes that starts with `start` and holds zeros after it (a sparse file: no
// disk space, no time).
std::string SparseFieldFile(const testing::ScratchFolder& folder, const std::string& start, off_t size) {
  const std::string path = folder.Write("big.ex", start);
  EXPECT_EQ(::truncate(path.c_str(), size), 0);
  return path;
}

// The message of a run of `run` in a child limited to `limit` bytes of address space.
std::string MessageUnderLimit(testing::InventoryRun& run, rlim_t limit) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "(no pipe)";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    rlimit as{limit, limit};
    ::setrlimit(RLIMIT_AS, &as);
    std::string message = "(no error)";
    try {
      run.Run();
    } catch (const Error& e) {
      message = e.what();
    } catch (const std::exception& e) {
      message = std::string("bare: ") + e.what();
    }
    (void)!::write(pipe_fds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return message;
}

std::string GoodLines(std::size_t bytes) {
  std::string lines;
  while (lines.size() < bytes) lines += "0.5,0.25\r\n";
  return lines;
}

TEST(MemoryLimitsTest, LargeGridsAreRefusedBeforeTheirMemoryIsSpent) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  constexpr rlim_t kLimit = rlim_t{768} << 20;
  const struct Case {
    const char* name;
    int grid;
    std::string start;
    off_t size;
    std::vector<std::string> fragments;
  } cases[] = {
      // The file alone would not fit under the limit, and its grid needs 2 GB.
      {"a 1 GB file whose first item is junk",
       15811,
       "1, 15811\r\njunk,0\r\n" + GoodLines(100000),
       off_t{1} << 30,
       {"big.ex", "line 2", "junk"}},
      {"a grid that needs more than the limit",
       12000,
       "1, 12000\r\n" + GoodLines(100000),
       off_t{600} << 20,
       {"Not enough memory to read field data file", "12000 x 12000 points", "needs about", "available"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::InventoryRun run;
    run.model.SetText(TextBox::txtInputFileName, SparseFieldFile(run.folder, c.start, c.size));
    run.model.SetText(TextBox::txtDataXY, std::to_string(c.grid));
    const std::string message = MessageUnderLimit(run, kLimit);
    for (const std::string& fragment : c.fragments) EXPECT_TRUE(Contains(message, fragment));
    EXPECT_FALSE(Contains(message, "bad_alloc"));
  }
}

}  // namespace
}  // namespace qbem
