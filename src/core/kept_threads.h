#pragma once
// KeptThreads: the process's one set of threads beside the ones that call into the core. Every
// thread that the core and the painting run work on comes from here: the helpers of ParallelFor,
// the XY data file's formatting threads, its writer and its later writing, the finishing of a
// run's export files, the release of a replaced file, the painter's side jobs. A thread is
// started the first time no kept one is idle and is kept, asleep between jobs, until the process
// ends: turning a wireframe or writing file after file starts no thread per frame or per file,
// and the C library keeps no memory pool behind for every thread that ended.
//
// Two ways in:
// - Start(job): job() on one kept thread. The Task it gives waits for the job and rethrows what
//   it threw; a Task let go without Wait waits all the same (Detach lets the job run on alone).
// - RunTogether(helpers, work): work() on the calling thread and on up to `helpers` kept threads
//   at once, the parts of one stage; it returns when all of them have returned. work() takes
//   its parts from one shared counter until none is left, so the stage is done once any call of
//   it has returned, and a helper that has not begun by then is not started at all. Helpers are
//   granted only while the threads doing such work fit the cores this process may run on
//   (UsableCores), so a call made from inside a part, or two callers at once, share the cores
//   instead of crowding them: a call granted no helper runs work() on the calling thread alone.
//
// No exception leaves a kept thread: the first one that a job or a part of the work throws is
// carried to the caller and rethrown there, after every thread has let go of the work.
//
// The fork rule, the one for all state of the process that threads serve: the threads live in
// the process that started them. A child made by fork() has none of them, and the lock that
// guards them may have been held at the fork, so a child never touches the kept set: Start
// gives each job a thread of its own (joined by its Task) and RunTogether does the same for its
// helpers. Other process-wide state that kept threads fill asks OwnedHere() before it reuses
// what the parent left.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qbem {

// The cores this process may run on (at least 1): a run pinned to a few cores (taskset) sizes
// its threads to those.
int UsableCores();
inline int HardwareThreads() {
  return UsableCores();
}

class KeptThreads {
 public:
  // Never destroyed: ending the process joins no thread, and a child made by fork() that exits
  // runs no destructor over threads it does not have.
  static KeptThreads& Shared();
  KeptThreads(const KeptThreads&) = delete;
  KeptThreads& operator=(const KeptThreads&) = delete;

  struct TaskState;
  // A job handed to Start. Movable; empty when default-made, after Wait and after Detach.
  class Task {
   public:
    Task() = default;
    Task(Task&& other) noexcept;
    Task& operator=(Task&& other) noexcept;
    ~Task();
    bool valid() const { return state_ != nullptr || own_.joinable(); }
    // Waits until the job has returned; rethrows what it threw.
    void Wait();
    // Lets the job finish on its own; what it throws then is dropped.
    void Detach() noexcept;

   private:
    friend class KeptThreads;
    void WaitQuietly() noexcept;
    std::shared_ptr<TaskState> state_;
    std::thread own_;  // the job's own thread, in a child made by fork()
    bool kept_ = false;
  };

  // Runs job() on a kept thread (starting one when none is idle). Throws std::system_error when
  // no thread can be had; the caller then does the job itself.
  Task Start(std::function<void()> job);

  template <typename Work>
  void RunTogether(int helpers, const Work& work) {
    if (helpers <= 0) {
      work();
      return;
    }
    RunParts(
        helpers, [](const void* w) { (*static_cast<const Work*>(w))(); }, &work);
  }

  // False in a child made by fork() (after the first kept thread started in its parent).
  bool OwnedHere() const;

  // Starts no more than `threads` kept threads in all, counting those started already, which stay:
  // under an address-space or data limit every thread reserves its whole stack there, and a run
  // keeps that room for its data (fielddata/memory_check.h). The work is the same with fewer
  // threads: a job or part that finds none is done by its caller.
  void StartAtMost(int threads);
  // Kept threads started so far.
  int Started();

  // Kept threads running RunTogether's parts now (for tests).
  int Helping();

 private:
  struct Gang;
  struct Entry {
    Gang* gang;                       // a part of RunTogether's work, or
    std::shared_ptr<TaskState> task;  // a job of Start
  };

  KeptThreads() = default;
  void RunParts(int helpers, void (*run)(const void*), const void* arg);
  void RunOnOwnThreads(int helpers, void (*run)(const void*), const void* arg);
  // Makes sure `wanted` more entries find an idle thread; gives how many do (fewer when the
  // system refuses a thread). Called with mutex_ held.
  int ReserveIdle(int wanted);
  void Serve();

  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_, done_;
  std::deque<Entry> queue_;
  int idle_ = 0;     // asleep or about to take an entry
  int helping_ = 0;  // granted to RunTogether and not yet given back
  int started_ = 0;
  int most_ = std::numeric_limits<int>::max();
};

}  // namespace qbem
