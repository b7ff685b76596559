#include "export/xy_data_file.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <system_error>
#include <utility>

#include "core/error.h"
#include "core/kept_threads.h"

namespace qbem {

XYDataFile::XYDataFile(std::string path) : file_(std::move(path)) {}

// The pipeline lets go of the file before the file discards its temporary, and of the later
// writing's point sources before they go. A file dropped unfinished (a failed or cancelled run)
// does not wait for the whole of a later writing: it ends at its next block.
XYDataFile::~XYDataFile() {
  dropped_.store(true, std::memory_order_relaxed);
  AwaitLater();
  pipeline_.reset();
}

void XYDataFile::WriteTextLine(std::string_view text) {
  if (later_.valid()) AwaitLater();
  if (lines_ + 1 > kBlockLines) Dispatch();
  block_.kinds.push_back(XYBlock::kText);
  block_.texts.emplace_back(text);
  lines_ += 1;
}

void XYDataFile::WriteLater(std::function<void(LaterLines&)> lines, double line_count) {
  AwaitLater();
  later_lines_ = std::move(lines);
  lines_to_write_ = double(handed_on_ + lines_) + std::max(line_count, 0.0);
  {
    std::lock_guard lock(written_.mutex);
    later_done_ = false;
  }
  const auto write = [this] {
    try {
      LaterLines out(*this);
      later_lines_(out);
    } catch (...) {
      later_failure_ = std::current_exception();
    }
    {
      std::lock_guard lock(written_.mutex);
      later_done_ = true;
    }
    written_.moved.notify_all();
  };
  try {
    later_ = KeptThreads::Shared().Start(write);
  } catch (const std::system_error&) {
    write();  // no thread to be had: here and now
    AwaitLater();
  }
}

void XYDataFile::AwaitLater() noexcept {
  if (later_.valid()) later_.Wait();  // the writing catches what it throws
  if (later_failure_ && !deferred_failure_) deferred_failure_ = later_failure_;
  later_failure_ = nullptr;
}

void XYDataFile::PutSegmentRun(const XYPointSource& source, uint32_t first, uint32_t stride,
                               uint32_t segments) {
  while (segments > 0) {
    if (lines_ + 3 > kBlockLines) Dispatch();
    const auto n = static_cast<uint32_t>(std::min<std::size_t>((kBlockLines - lines_) / 3, segments));
    block_.kinds.push_back(XYBlock::kRun);
    block_.runs.push_back({&source, first, stride, n});
    lines_ += 3 * std::size_t{n};
    first += n * stride;
    segments -= n;
  }
}

void XYDataFile::Dispatch() {
  if (deferred_failure_) std::rethrow_exception(deferred_failure_);
  if (dropped_.load(std::memory_order_relaxed)) {
    throw Error("The XY data file \"" + path() + "\" was dropped unfinished");  // read by no one
  }
  if (!pipeline_ && !inline_) {
    try {
      pipeline_ = AcquireXYPipeline(file_, &written_);
    } catch (const std::system_error&) {
      inline_ = true;
    }
  }
  block_.lines = lines_;
  handed_on_ += lines_;
  lines_ = 0;
  if (inline_) {
    XYBlockText text;
    FormatXYBlock(block_, text);
    const std::size_t lines = block_.lines;
    block_.clear();
    const std::string_view written = text.view();
    file_.WriteGathered(&written, 1);
    written_.Add(lines);
    return;
  }
  SubmitXYBlock(*pipeline_, block_);
}

void XYDataFile::ReportLater(StageProgress& progress) {
  try {
    ProgressSteps steps(&progress, static_cast<long long>(lines_to_write_));
    std::size_t told = 0;
    std::unique_lock lock(written_.mutex);
    for (bool first = true;; first = false) {
      if (!first) written_.moved.wait(lock, [&] { return written_.lines != told || later_done_; });
      const std::size_t now = written_.lines;
      const bool done = later_done_;
      lock.unlock();
      steps.DoneMany(static_cast<long long>(now - told));  // the first report comes at once
      told = now;
      if (done) return;
      lock.lock();
    }
  } catch (...) {
    dropped_.store(true, std::memory_order_relaxed);
    throw;
  }
}

void XYDataFile::Finish(StageProgress* progress) {
  if (progress != nullptr && later_.valid()) ReportLater(*progress);
  AwaitLater();
  // The later writing's point sources go only once no block can name them: after the pipeline
  // is done with the file, or after the last block is formatted here.
  if (deferred_failure_) {
    pipeline_.reset();
    later_lines_ = nullptr;
    std::rethrow_exception(deferred_failure_);
  }
  if (pipeline_) {
    std::exception_ptr failure;
    try {
      if (!block_.kinds.empty()) {
        block_.lines = lines_;
        SubmitXYBlock(*pipeline_, block_);
      }
      FinishXYPipeline(*pipeline_);
    } catch (...) {
      failure = std::current_exception();
    }
    pipeline_.reset();
    later_lines_ = nullptr;
    if (failure) std::rethrow_exception(failure);
  } else {
    XYBlockText text;
    FormatXYBlock(block_, text);
    later_lines_ = nullptr;
    const std::string_view written = text.view();
    file_.WriteGathered(&written, 1);
  }
  block_ = XYBlock();
  lines_ = 0;
  file_.Finish();
}

void XYDataFile::Close(StageProgress* progress) {
  Finish(progress);
  file_.Place();
}

}  // namespace qbem
