#pragma once
// How a long stage of a run (reading the field, the visibility test, tracing the contour map,
// drawing the wireframe) says how far it has come, and how the run stops it.
//
// A stage is handed a StageProgress* (null: nobody listens) and reports through a ProgressSteps,
// which calls StageProgress::Advance on the thread that called the stage only, and at most
// kProgressSteps times a stage, so the report costs nothing beside the work. Advance may throw
// (RunCancelled, when the user asked to stop): the stage then ends as on any other failure, and
// the run leaves what the last good run left.

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/error.h"

namespace qbem {

class StageProgress {
 public:
  // `fraction` of the stage done, 0 to 1.
  virtual void Advance(double fraction) = 0;

 protected:
  ~StageProgress() = default;
};

// The run was stopped by the user; its message says so for the status line.
class RunCancelled : public Error {
 public:
  using Error::Error;
};

inline constexpr int kProgressSteps = 64;

// Counts the items of a stage (rows, columns, levels) as they are done, on any thread, and reports
// every 1/kProgressSteps of them from the thread that made it.
class ProgressSteps {
 public:
  ProgressSteps(StageProgress* progress, long long total)
      : progress_(progress), total_(std::max(total, 1LL)), owner_(std::this_thread::get_id()) {}

  // One more item done.
  void Done() { DoneMany(1); }
  void DoneMany(long long items) {
    if (progress_ == nullptr) return;
    const long long done = done_.fetch_add(items, std::memory_order_relaxed) + items;
    if (done >= next_.load(std::memory_order_relaxed) && std::this_thread::get_id() == owner_) Report(done);
  }

 private:
  void Report(long long done) {
    const long long step = std::max(total_ / kProgressSteps, 1LL);
    next_.store((done / step + 1) * step, std::memory_order_relaxed);
    progress_->Advance(std::min(1.0, double(done) / double(total_)));
  }

  StageProgress* progress_;
  long long total_;
  std::thread::id owner_;
  std::atomic<long long> done_{0};
  std::atomic<long long> next_{0};
};

}  // namespace qbem
