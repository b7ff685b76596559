// Memory is checked before it is spent: under a memory limit (setrlimit in a child process) a
// large grid is refused with a message of its own, before the file is read whole or a grid is
// allocated, never with the bare name of an exception. What the check cannot foresee (the memory
// goes while the run draws) is the run's one line as well, and leaves every old file as it was.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "reliability/inventory_support.h"
#include "reliability/reliability_support.h"
#include "support/address_space_limit.h"
#include "support/batch_run.h"

namespace qbem {
namespace {

using testing::Contains;
using testing::ScratchFolder;

// A file of `size` bytes that starts with `start` and holds zeros after it (a sparse file: no
// disk space, no time).
std::string SparseFieldFile(const testing::ScratchFolder& folder, const std::string& start, off_t size) {
  const std::string path = folder.Write("big.ex", start);
  EXPECT_EQ(::truncate(path.c_str(), size), 0);
  return path;
}

// What `work` threw, run in a child process (the limits it sets end with the child), and how the
// child ended: "(no error)" when it threw nothing, "bare: ..." for an exception that is not the
// system's own error.
struct ChildOutcome {
  std::string message;
  int status = -1;  // as waitpid gives it
};
ChildOutcome InChild(const std::function<void()>& work) {
  ChildOutcome outcome;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    outcome.message = "(no pipe)";
    return outcome;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string message = "(no error)";
    try {
      work();
    } catch (const Error& e) {
      message = e.what();
    } catch (const std::exception& e) {
      message = std::string("bare: ") + e.what();
    }
    (void)!::write(pipe_fds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    outcome.message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  if (child < 0 || ::waitpid(child, &outcome.status, 0) != child) outcome.status = -1;
  return outcome;
}

// The message of a run of `run` in a child limited to `limit` bytes of address space.
std::string MessageUnderLimit(testing::InventoryRun& run, rlim_t limit) {
  return InChild([&] {
           const rlimit as{limit, limit};
           ::setrlimit(RLIMIT_AS, &as);
           run.Run();
         })
      .message;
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

#if defined(QBEM_BATCH_EXE) && defined(QBEM_GENFIELD_EXE)

// A mode's field of n x n points as f.ex in `dir`.
void WriteModeField(const ScratchFolder& dir, int n) {
  const std::string command = "'" QBEM_GENFIELD_EXE "' --mode TE11 --component ex --points " +
                              std::to_string(n) + " --out '" + (dir / "f.ex") + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

std::string UnderLimit(char kind, int megabytes) {
  return "ulimit -" + std::string(1, kind) + " " + std::to_string(megabytes * 1024) + " &&";
}

long Lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

// What a run writes after its drawing counts before the read: a run that fits alone is refused in
// one line, before anything is written, once its pictures or its data exports would not fit.
TEST(MemoryLimitsTest, ARunWhoseOutputsWouldNotFitIsRefusedBeforeTheRead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  const struct Case {
    const char* name;
    int grid;
    std::string outputs;
    int limit_mb;
    const char* counted;
  } cases[] = {
#ifdef QBEM_BATCH_WITH_RENDER
      {"a picture of 16384 x 16384 pixels", 401, "--png pics --size 16384x16384", 1200,
       "with its pictures of 16384 x 16384 pixels, needs about"},
#endif
      // The four files' contents of a 1201 x 1201 grid are some 250 MB, the run alone a tenth.
      {"the data exports", 1201, "--data data", 300, "with its data exports, needs about"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    WriteModeField(dir, c.grid);
    const auto before = dir.Contents();
    const std::string run = "f.ex --figures 1 --output out ";
    const testing::BatchRun refused =
        testing::RunBatchIn(dir.path(), run + c.outputs, UnderLimit('v', c.limit_mb));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(Lines(refused.err), 1) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "Not enough memory to read field data file \"f.ex\"")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, c.counted)) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(dir.Contents() == before);  // nothing written, no temporary, no lock
    // The same run without those outputs fits under the same limit.
    const testing::BatchRun alone = testing::RunBatchIn(dir.path(), run, UnderLimit('v', c.limit_mb));
    EXPECT_EQ(alone.exit_code, 0) << alone.err;
  }
}

// Under an address-space or data limit of any size a run ends with exit code 0 and its files, or 1,
// one line and every old file as it was: never a crash, an abort or a temporary left behind.
// Which limits fail depends on the machine; what each outcome leaves does not.
TEST(MemoryLimitsTest, EveryRunUnderALimitEndsInOneLineAndLeavesWholeFiles) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  ScratchFolder fresh;
  WriteModeField(fresh, 801);
  const std::string field = fresh / "f.ex";
  const struct Config {
    const char* name;
    std::string args;
    std::vector<std::pair<char, int>> limits;
  } configs[] = {
      {"Hidden Line",
       "--hidden --figures 1 --output out",
       {{'v', 110}, {'v', 150}, {'v', 300}, {'d', 25}, {'d', 45}, {'d', 80}}},
#ifdef QBEM_BATCH_WITH_RENDER
      {"a picture",
       "--figures 2 --output out --png pics --size 3000x3000",
       {{'v', 150}, {'v', 300}, {'d', 120}}},
#endif
  };
  for (const Config& config : configs) {
    SCOPED_TRACE(config.name);
    // What a run without a limit writes, and the old files that a failed run must leave.
    ScratchFolder expected, earlier;
    ASSERT_EQ(testing::RunBatchIn(expected.path(), "'" + field + "' " + config.args).exit_code, 0);
    ASSERT_EQ(testing::RunBatchIn(earlier.path(), "'" + field + "' --azimuth 30 " + config.args).exit_code,
              0);
    const auto written = expected.Contents(), old = earlier.Contents();
    for (const auto& [kind, megabytes] : config.limits) {
      SCOPED_TRACE(std::string(1, kind) + " " + std::to_string(megabytes) + " MB");
      ScratchFolder dir;
      std::filesystem::copy(earlier.path(), dir.path(), std::filesystem::copy_options::recursive);
      const testing::BatchRun run =
          testing::RunBatchIn(dir.path(), "'" + field + "' " + config.args, UnderLimit(kind, megabytes));
      if (run.exit_code == 0) {
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(dir.Contents() == written);
      } else {
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "Not enough memory")) << run.err;
        EXPECT_TRUE(dir.Contents() == old) << run.err;
      }
    }
  }
}

// The memory goes while the run draws (as when another program takes it): the allocation that
// fails anywhere, on the drawing thread or a kept one, is the run's one message, and the files of
// the last good run stay as they were, with no temporary beside them.
TEST(MemoryLimitsTest, MemoryThatGoesDuringTheRunIsTheRunsMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  // Takes the memory away once the reading is done: no more address space, and what the process
  // holds free taken too, but for a little for the messages, so the drawing's first larger
  // allocation fails wherever it is made, whatever the reading left free.
  class TakeMemoryAfterReading : public OverviewHooks {
   public:
    void Progress(double) override {
      if (taken_) return;
      taken_ = true;
      testing::LimitAddressSpaceToWhatIsMapped();
      std::vector<void*> small;
      small.reserve(1 << 12);
      for (std::size_t size = std::size_t{1} << 26; size >= 64; size /= 2) {
        for (void* block; (block = std::malloc(size)) != nullptr;) {
          if (size <= 1024 && small.size() < small.capacity()) small.push_back(block);
        }
      }
      for (void* block : small) std::free(block);  // some kilobytes for the messages
    }

   private:
    bool taken_ = false;
  };
  testing::InventoryRun run;
  WriteModeField(run.folder, 801);
  run.model.SetText(TextBox::txtInputFileName, run.folder / "f.ex");
  run.model.SetText(TextBox::txtDataXY, "801");
  const auto before = run.folder.Contents();
  const ChildOutcome outcome = InChild([&] {
    TakeMemoryAfterReading hooks;
    Overview(run.session, run.model.controls(), run.figures, OverviewMode::kExporting, &hooks);
  });
  const std::string& message = outcome.message;
  EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0) << outcome.status;
  EXPECT_TRUE(Contains(message, "Not enough memory for the run of field data file")) << message;
  EXPECT_TRUE(run.folder.Contents() == before);
}

#endif  // QBEM_BATCH_EXE && QBEM_GENFIELD_EXE

}  // namespace
}  // namespace qbem
