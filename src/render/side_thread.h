#pragma once
// SideThread: one kept thread that runs a job beside the thread that hands it over, so that work
// the painting needs only later (a new map's joined lines, its level labels) is done while the
// painting goes on (the filled map, the lines). Started on first use and kept until the process
// ends, like the helper threads of ParallelFor; one job at a time, each known by its number.
//
// A hand-over is refused, and the caller then does the job itself, when the thread is busy with
// another job (a second painter on another thread), cannot be started, or belongs to the parent
// of a process made by fork(), which has no such thread. A job must not throw: it keeps what
// went wrong for the one who waits for it.

#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace qbem::ui {

class SideThread {
 public:
  // Never destroyed: ending the process joins no thread.
  static SideThread& shared() {
    static SideThread* const side = new SideThread;
    return *side;
  }
  SideThread(const SideThread&) = delete;
  SideThread& operator=(const SideThread&) = delete;

  // Starts job() on the kept thread and gives its number; 0, without running it, when the
  // hand-over is refused.
  uint64_t start(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (job_ || finished_ != started_ || (owner_ != 0 && owner_ != ::getpid())) return 0;
    if (owner_ == 0) {
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        return 0;
      }
      owner_ = ::getpid();
    }
    job_ = std::move(job);
    const uint64_t number = ++started_;
    lock.unlock();
    wake_.notify_one();
    return number;
  }

  // Waits until job `number` (from start) has returned.
  void finish(uint64_t number) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ >= number; });
  }

 private:
  SideThread() = default;

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return job_ != nullptr; });
      std::function<void()> job = std::exchange(job_, nullptr);
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      ++finished_;
      done_.notify_all();
    }
  }

  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_, done_;
  std::function<void()> job_;
  uint64_t started_ = 0, finished_ = 0;  // jobs handed over and returned
  pid_t owner_ = 0;                      // the process the thread runs in; 0 before it is started
};

}  // namespace qbem::ui
