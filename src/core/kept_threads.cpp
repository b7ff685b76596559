#include "core/kept_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace qbem {

namespace {

// Set in a child made by fork() once its parent had started a kept thread: the child has none.
std::atomic<bool> forked_child{false};
std::atomic<bool> any_started{false};

void AfterForkInChild() {
  if (any_started.load(std::memory_order_relaxed)) forked_child.store(true, std::memory_order_relaxed);
}

}  // namespace

int UsableCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return CPU_COUNT(&allowed);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

struct KeptThreads::TaskState {
  std::function<void()> job;
  std::exception_ptr failure;
  bool done = false;  // guarded by the set's mutex (a kept job's only)
};

// The parts of one RunTogether call that went to kept threads.
struct KeptThreads::Gang {
  void (*run)(const void*);
  const void* arg;
  int outstanding = 0;  // parts queued or running
  std::exception_ptr failure;
};

KeptThreads& KeptThreads::Shared() {
  static KeptThreads* const kept = [] {
    ::pthread_atfork(nullptr, nullptr, AfterForkInChild);
    return new KeptThreads;
  }();
  return *kept;
}

bool KeptThreads::OwnedHere() const {
  return !forked_child.load(std::memory_order_relaxed);
}

int KeptThreads::Helping() {
  std::lock_guard lock(mutex_);
  return helping_;
}

void KeptThreads::StartAtMost(int threads) {
  std::lock_guard lock(mutex_);
  most_ = std::max(threads, 0);
}

int KeptThreads::Started() {
  std::lock_guard lock(mutex_);
  return started_;
}

int KeptThreads::ReserveIdle(int wanted) {
  int spare = idle_ - static_cast<int>(queue_.size());
  while (spare < wanted && started_ < most_) {
    try {
      std::thread([this] { Serve(); }).detach();
    } catch (const std::system_error&) {
      break;  // the ones there do the work
    }
    any_started.store(true, std::memory_order_relaxed);
    ++started_;
    ++idle_;
    ++spare;
  }
  return std::clamp(spare, 0, wanted);
}

void KeptThreads::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !queue_.empty(); });
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    --idle_;
    lock.unlock();
    std::exception_ptr failure;
    if (entry.gang != nullptr) {
      try {
        entry.gang->run(entry.gang->arg);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !entry.gang->failure) entry.gang->failure = failure;
      --helping_;
      --entry.gang->outstanding;
    } else {
      TaskState& task = *entry.task;
      try {
        task.job();
      } catch (...) {
        task.failure = std::current_exception();
      }
      task.job = nullptr;  // what it holds goes before the caller hears it is done
      lock.lock();
      task.done = true;
    }
    ++idle_;
    done_.notify_all();
    entry.task.reset();  // the last hold of a detached job's state
  }
}

KeptThreads::Task KeptThreads::Start(std::function<void()> job) {
  auto state = std::make_shared<TaskState>();
  state->job = std::move(job);
  Task task;
  task.state_ = state;
  if (!OwnedHere()) {
    task.own_ = std::thread([state] {
      try {
        state->job();
      } catch (...) {
        state->failure = std::current_exception();
      }
      state->job = nullptr;
    });
    return task;
  }
  {
    std::lock_guard lock(mutex_);
    if (ReserveIdle(1) < 1) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "no thread could be started");
    }
    queue_.push_back({nullptr, std::move(state)});
  }
  task.kept_ = true;
  wake_.notify_one();
  return task;
}

void KeptThreads::RunParts(int helpers, void (*run)(const void*), const void* arg) {
  if (!OwnedHere()) {
    RunOnOwnThreads(helpers, run, arg);
    return;
  }
  const int cores = UsableCores();
  Gang gang{run, arg, 0, nullptr};
  int granted = 0;
  {
    std::lock_guard lock(mutex_);
    granted = std::clamp(cores - 1 - helping_, 0, helpers);
    if (granted > 0) granted = ReserveIdle(granted);
    for (int k = 0; k < granted; ++k) queue_.push_back({&gang, nullptr});
    helping_ += granted;
    gang.outstanding = granted;
  }
  for (int k = 0; k < granted; ++k) wake_.notify_one();
  std::exception_ptr own;
  try {
    run(arg);
  } catch (...) {
    own = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  if (own && !gang.failure) gang.failure = own;
  if (gang.outstanding > 0) {
    // The work hands out its parts from one counter, so once this call has returned there is
    // nothing left for a part no thread has begun yet: those are taken back.
    const std::size_t before = queue_.size();
    std::erase_if(queue_, [&](const Entry& entry) { return entry.gang == &gang; });
    const int taken_back = static_cast<int>(before - queue_.size());
    gang.outstanding -= taken_back;
    helping_ -= taken_back;
  }
  done_.wait(lock, [&] { return gang.outstanding == 0; });
  const std::exception_ptr failure = gang.failure;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

void KeptThreads::RunOnOwnThreads(int helpers, void (*run)(const void*), const void* arg) {
  std::mutex failure_mutex;
  std::exception_ptr failure;
  const auto part = [&] {
    try {
      run(arg);
    } catch (...) {
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(helpers));
  try {
    for (int k = 0; k < helpers; ++k) threads.emplace_back(part);
  } catch (const std::system_error&) {
    // Fewer helpers: the ones running and this thread share the work.
  }
  part();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// ---- Task ---------------------------------------------------------------------------------------

KeptThreads::Task::Task(Task&& other) noexcept
    : state_(std::move(other.state_)),
      own_(std::move(other.own_)),
      kept_(std::exchange(other.kept_, false)) {}

KeptThreads::Task& KeptThreads::Task::operator=(Task&& other) noexcept {
  if (this != &other) {
    WaitQuietly();
    state_ = std::move(other.state_);
    own_ = std::move(other.own_);
    kept_ = std::exchange(other.kept_, false);
  }
  return *this;
}

KeptThreads::Task::~Task() {
  WaitQuietly();
}

void KeptThreads::Task::WaitQuietly() noexcept {
  try {
    Wait();
  } catch (...) {
    // Whoever let the task go without waiting has no use for what it threw.
  }
}

void KeptThreads::Task::Wait() {
  if (own_.joinable()) {
    own_.join();
  } else if (state_ && kept_) {
    KeptThreads& kept = Shared();
    if (!kept.OwnedHere()) {
      // A child made by fork() while the job ran in its parent: the job's thread is not here.
      state_.reset();
      return;
    }
    std::unique_lock lock(kept.mutex_);
    kept.done_.wait(lock, [this] { return state_->done; });
  }
  if (!state_) return;
  const std::exception_ptr failure = std::exchange(state_->failure, nullptr);
  state_.reset();
  kept_ = false;
  if (failure) std::rethrow_exception(failure);
}

void KeptThreads::Task::Detach() noexcept {
  if (own_.joinable()) own_.detach();
  state_.reset();
  kept_ = false;
}

}  // namespace qbem
