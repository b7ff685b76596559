#pragma once
// ParallelFor: runs body(k) for every k in [first, last) on a few threads of our own, the
// calling thread among them. Items are handed out one at a time from a shared counter, so items of
// uneven cost (columns of the visibility table, where hidden points stop early) balance out.
// Every item runs exactly once; which thread runs it is not fixed, so a body must write only what
// belongs to its own item. The body must not throw. When the system refuses a further thread,
// the threads already running and the calling thread finish the work.
//
// The helper threads are kept between calls (WorkerPool), so turning a wireframe starts no thread
// per frame: they sleep on a condition variable between jobs. A call made while another one runs
// (from a second thread, or from inside a body), or in a child process made by fork(), starts
// threads of its own for that call instead (ParallelForOnKept runs them on the calling thread).

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

namespace qbem {

// The thread count that "all cores" means here (at least 1): the cores this process may run on,
// so a run pinned to a few cores (taskset) does not crowd them with threads.
inline int HardwareThreads() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return CPU_COUNT(&allowed);
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

// The helper threads of ParallelFor, started on first use and grown to the largest count asked
// for; they live until the process ends. The pool holds no state of a run: only threads.
class WorkerPool {
 public:
  // Never destroyed: ending the process joins no thread. A child made by fork() holds copies of
  // the parent's thread handles with no threads behind them, so joining them at its exit() would
  // wait for ever; idle helpers of the parent simply end with its process.
  static WorkerPool& Shared() {
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs work() on the calling thread and on up to `helpers` kept threads; returns when every one
  // of them has returned from it. False, without running anything, when the pool is busy.
  template <typename Work>
  bool Run(int helpers, const Work& work) {
    // A child process made by fork() has none of the kept threads (and maybe a lock one of them
    // held): it leaves the pool alone.
    if (owner_.load() != 0 && owner_.load() != CurrentProcess()) return false;
    bool idle = false;
    if (!running_.compare_exchange_strong(idle, true)) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    owner_.store(CurrentProcess());
    try {
      // A new thread has seen the generations before this one, so it takes part in this job.
      while (static_cast<int>(threads_.size()) < helpers) {
        threads_.emplace_back([this, seen = generation_] { Serve(seen); });
      }
    } catch (const std::system_error&) {
      // Fewer helpers than asked for: the ones there and this thread share the work.
    }
    job_ = [](const void* w) { (*static_cast<const Work*>(w))(); };
    job_arg_ = &work;
    wanted_ = std::min(helpers, static_cast<int>(threads_.size()));
    joined_ = 0;
    finished_ = 0;
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    work();
    lock.lock();
    done_.wait(lock, [this] { return finished_ == joined_ && joined_ == wanted_; });
    job_ = nullptr;
    lock.unlock();
    running_.store(false);
    return true;
  }

 private:
  WorkerPool() = default;

  static long CurrentProcess() {
#if defined(__linux__)
    return static_cast<long>(::getpid());
#else
    return 1;
#endif
  }

  void Serve(uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen && joined_ < wanted_; });
      seen = generation_;
      ++joined_;
      void (*job)(const void*) = job_;
      const void* arg = job_arg_;
      lock.unlock();
      job(arg);
      lock.lock();
      ++finished_;
      if (finished_ == wanted_) done_.notify_one();
    }
  }

  std::atomic<bool> running_{false};  // one job at a time
  std::atomic<long> owner_{0};        // the process the threads run in
  std::mutex mutex_;                  // guards everything below
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  void (*job_)(const void*) = nullptr;
  const void* job_arg_ = nullptr;
  uint64_t generation_ = 0;
  int wanted_ = 0, joined_ = 0, finished_ = 0;
};

template <typename Body>
void ParallelFor(int first, int last, int threads, const Body& body) {
  if (last <= first) return;
  threads = std::clamp(threads, 1, last - first);
  if (threads == 1) {
    for (int k = first; k < last; ++k) body(k);
    return;
  }
  std::atomic<int> next{first};
  const auto work = [&] {
    for (int k = next.fetch_add(1, std::memory_order_relaxed); k < last;
         k = next.fetch_add(1, std::memory_order_relaxed)) {
      body(k);
    }
  };
  if (WorkerPool::Shared().Run(threads - 1, work)) return;
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  try {
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers than asked for: the ones running and this thread share the rest.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// ParallelForOnKept: as ParallelFor, but it never starts a thread of its own: while the kept
// threads serve another job, the calling thread runs every item. For work done again at every
// frame of a view (painting a picture), where a thread started per frame would cost more than it
// saves.
template <typename Body>
void ParallelForOnKept(int first, int last, int threads, const Body& body) {
  if (last <= first) return;
  threads = std::clamp(threads, 1, last - first);
  std::atomic<int> next{first};
  const auto work = [&] {
    for (int k = next.fetch_add(1, std::memory_order_relaxed); k < last;
         k = next.fetch_add(1, std::memory_order_relaxed)) {
      body(k);
    }
  };
  if (threads == 1 || !WorkerPool::Shared().Run(threads - 1, work)) work();
}

}  // namespace qbem
