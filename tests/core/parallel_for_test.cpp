#include "core/parallel_for.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

namespace qbem {
namespace {

// Every item once, call after call on the kept threads, for thread counts below, at and above the
// number of items; a call from inside a body and calls from two threads at once still run every
// item once (they start threads of their own while the kept ones are busy).
TEST(ParallelForTest, RunsEveryItemOnceAcrossCallsNestingAndConcurrentCallers) {
  for (int threads : {2, 4, 64}) {
    SCOPED_TRACE(threads);
    for (int call = 0; call < 50; ++call) {
      std::vector<std::atomic<int>> runs(37);
      ParallelFor(0, 37, threads, [&](int k) { runs[k].fetch_add(1); });
      for (int k = 0; k < 37; ++k) ASSERT_EQ(runs[k].load(), 1) << "call " << call << " item " << k;
    }
  }

  std::vector<std::atomic<int>> inner(8 * 8);
  ParallelFor(0, 8, 4, [&](int i) { ParallelFor(0, 8, 3, [&](int j) { inner[i * 8 + j].fetch_add(1); }); });
  for (const auto& n : inner) EXPECT_EQ(n.load(), 1);

  std::vector<std::atomic<int>> a(500), b(500);
  std::thread other([&] {
    for (int call = 0; call < 20; ++call)
      ParallelFor(0, 25, 4, [&](int k) { b[call * 25 + k].fetch_add(1); });
  });
  for (int call = 0; call < 20; ++call) ParallelFor(0, 25, 4, [&](int k) { a[call * 25 + k].fetch_add(1); });
  other.join();
  for (int k = 0; k < 500; ++k) {
    EXPECT_EQ(a[k].load(), 1);
    EXPECT_EQ(b[k].load(), 1);
  }
}

// A child process made by fork() after the kept threads started has none of them: its calls still
// run every item (on threads of their own) instead of waiting for helpers that are not there, and
// its exit() (static destructors included) ends it instead of waiting for the parent's threads.
TEST(ParallelForTest, AForkedChildRunsItsItemsAndExitsWithoutTheParentsThreads) {
  std::atomic<int> warm{0};
  ParallelFor(0, 16, 4, [&](int) { warm.fetch_add(1); });
  const pid_t child = ::fork();
  if (child == 0) {
    std::atomic<int> runs{0};
    ParallelFor(0, 16, 4, [&](int) { runs.fetch_add(1); });
    std::exit(runs.load() == 16 ? 0 : 1);
  }
  int status = -1;
  pid_t waited = 0;
  for (int tick = 0; tick < 2000 && waited == 0; ++tick) {
    waited = ::waitpid(child, &status, WNOHANG);
    if (waited == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (waited == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the forked child did not end within 20 s of its exit()";
  }
  ASSERT_EQ(waited, child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qbem
