#pragma once
// SideThread: one kept thread that runs a job beside the thread that hands it over, so that work
// the painting needs only at its end (the level labels of a new map) is done while the painting
// goes on (the filled map, the lines). Started on first use and kept until the process ends, like
// the helper threads of ParallelFor; one job at a time.
//
// A hand-over is refused, and the caller then does the job itself, when the thread is busy with
// another job (a second painter on another thread), cannot be started, or belongs to the parent
// of a process made by fork(), which has no such thread.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <unistd.h>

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

  // Starts job() on the kept thread; false, without running it, when the hand-over is refused.
  // After true the caller must call finish() once.
  bool start(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_ || (owner_ != 0 && owner_ != ::getpid())) return false;
    if (owner_ == 0) {
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        return false;
      }
      owner_ = ::getpid();
    }
    job_ = std::move(job);
    busy_ = true;
    lock.unlock();
    wake_.notify_one();
    return true;
  }

  // Waits until the job start() accepted has returned; throws what it threw.
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    if (std::exception_ptr failure = std::exchange(failure_, nullptr)) std::rethrow_exception(failure);
  }

 private:
  SideThread() = default;

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return job_ != nullptr; });
      std::function<void()> job = std::exchange(job_, nullptr);
      lock.unlock();
      std::exception_ptr failure;
      try {
        job();
      } catch (...) {
        failure = std::current_exception();
      }
      job = nullptr;
      lock.lock();
      failure_ = failure;
      busy_ = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_, done_;
  std::function<void()> job_;
  std::exception_ptr failure_;
  bool busy_ = false;
  pid_t owner_ = 0;  // the process the thread runs in; 0 before it is started
};

}  // namespace qbem::ui
