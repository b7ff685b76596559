#include "core/parallel_for.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace qbem {
namespace {

// Every item once, call after call on the kept threads, for thread counts below, at and above the
// number of items; a call from inside a body and calls from two threads at once still run every
// item once (they share the cores the other calls leave them).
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

// However many calls nest or run side by side, the threads working on items never outnumber the
// cores: a call from inside a body gets only the helpers the outer call left.
TEST(ParallelForTest, NestedAndSideBySideCallsStayWithinTheCores) {
  const int cores = UsableCores();
  std::atomic<int> inside{0}, most{0};
  const auto item = [&] {
    const int now = inside.fetch_add(1) + 1;
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    inside.fetch_sub(1);
  };
  std::thread other([&] {
    ParallelFor(0, 4 * cores, 4 * cores, [&](int) { ParallelFor(0, 8, 8, [&](int) { item(); }); });
  });
  ParallelFor(0, 4 * cores, 4 * cores, [&](int) { ParallelFor(0, 8, 8, [&](int) { item(); }); });
  other.join();
  // The two outside callers are threads of their own, beyond the kept ones.
  EXPECT_LE(most.load(), cores + 1);
  EXPECT_EQ(KeptThreads::Shared().Helping(), 0);
}

// A process kept to the threads it has (as under an address-space limit) starts no more, and every
// call still runs all its items: on the threads there are, or on the caller alone; a job of Start
// that finds no thread is refused, for its caller to do.
TEST(ParallelForTest, AProcessKeptToTheThreadsItHasStillRunsEveryItem) {
  KeptThreads& kept = KeptThreads::Shared();
  struct Restore {
    ~Restore() { KeptThreads::Shared().StartAtMost(std::numeric_limits<int>::max()); }
  } restore;
  // Two kept threads first: in a process of its own, as CTest runs each test, none has started
  // yet, and a process kept to no threads would leave the rest of the test nothing to show.
  {
    std::promise<void> both;
    const std::shared_future<void> go = both.get_future().share();
    KeptThreads::Task first = kept.Start([go] { go.wait(); });
    KeptThreads::Task second = kept.Start([go] { go.wait(); });
    both.set_value();
    first.Wait();
    second.Wait();
  }
  const int started = kept.Started();
  ASSERT_GE(started, 2);
  kept.StartAtMost(started);
  for (int threads : {2, 64}) {
    std::vector<std::atomic<int>> runs(4 * 37);
    ParallelFor(0, 4, threads,
                [&](int i) { ParallelFor(0, 37, threads, [&](int j) { runs[i * 37 + j]++; }); });
    for (const auto& n : runs) ASSERT_EQ(n.load(), 1);
  }
  // Jobs that hold their threads until every Start has been asked: no more run at once than there
  // are threads.
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::vector<KeptThreads::Task> jobs;
  int refused = 0;
  for (int k = 0; k < started + 4; ++k) {
    try {
      jobs.push_back(kept.Start([released] { released.wait(); }));
    } catch (const std::system_error&) {
      ++refused;
    }
  }
  release.set_value();
  for (KeptThreads::Task& job : jobs) job.Wait();
  EXPECT_LE(static_cast<int>(jobs.size()), started);
  EXPECT_EQ(static_cast<int>(jobs.size()) + refused, started + 4);
  EXPECT_EQ(kept.Started(), started);
}

// What a body throws reaches the caller once every thread has left the body, the first of
// several exceptions only, and the items after it are no longer handed out; the kept threads
// serve the next call as before. A job of Start carries what it threw to Wait.
TEST(ParallelForTest, TheFirstExceptionOfABodyOrAJobReachesTheCaller) {
  for (int threads : {1, 4, 64}) {
    SCOPED_TRACE(threads);
    std::atomic<int> ran{0}, inside{0}, left_inside{-1};
    try {
      ParallelFor(0, 10000, threads, [&](int k) {
        inside.fetch_add(1);
        ran.fetch_add(1);
        if (k % 7 == 3) {
          inside.fetch_sub(1);
          throw std::runtime_error("item " + std::to_string(k));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        inside.fetch_sub(1);
      });
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
      left_inside = inside.load();
      EXPECT_EQ(std::string(e.what()).rfind("item ", 0), 0u);
    }
    EXPECT_EQ(left_inside.load(), 0);
    EXPECT_LT(ran.load(), 10000);
    std::vector<std::atomic<int>> runs(100);
    ParallelFor(0, 100, threads, [&](int k) { runs[k].fetch_add(1); });
    for (const auto& n : runs) EXPECT_EQ(n.load(), 1);
  }

  KeptThreads::Task failing = KeptThreads::Shared().Start([] { throw std::length_error("no room"); });
  EXPECT_THROW(failing.Wait(), std::length_error);
  EXPECT_FALSE(failing.valid());
  int value = 0;
  KeptThreads::Task fine = KeptThreads::Shared().Start([&] { value = 42; });
  fine.Wait();
  EXPECT_EQ(value, 42);
}

// A child process made by fork() after the kept threads started has none of them: its calls still
// run every item and its jobs still run (on threads of their own) instead of waiting for threads
// that are not there, and its exit() (static destructors included) ends it instead of waiting for
// the parent's threads.
TEST(ParallelForTest, AForkedChildRunsItsItemsAndExitsWithoutTheParentsThreads) {
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer's own allocator takes no lock around fork(): a child whose parent had a
  // kept thread inside it at the fork waits for ever on the first allocation of a thread it
  // starts (seen in about 4 of 10 runs). The process's real allocator is fork-safe, so the rule
  // is proved by the plain and the thread-sanitized builds.
  GTEST_SKIP() << "the address sanitizer's allocator is not fork-safe";
#endif
  std::atomic<int> warm{0};
  ParallelFor(0, 16, 4, [&](int) { warm.fetch_add(1); });
  ASSERT_TRUE(KeptThreads::Shared().OwnedHere());
  const pid_t child = ::fork();
  if (child == 0) {
    std::atomic<int> runs{0};
    ParallelFor(0, 16, 4, [&](int) { runs.fetch_add(1); });
    int job = 0;
    KeptThreads::Shared().Start([&] { job = 1; }).Wait();
    bool thrown = false;
    try {
      KeptThreads::Shared().Start([] { throw std::runtime_error("child"); }).Wait();
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    std::exit(runs.load() == 16 && job == 1 && thrown && !KeptThreads::Shared().OwnedHere() ? 0 : 1);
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
