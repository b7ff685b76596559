#include "export/xy_data_file.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <system_error>
#include <utility>

#include "core/kept_threads.h"

namespace qbem {

XYDataFile::XYDataFile(std::string path) : file_(std::move(path)) {}

// The pipeline lets go of the file before the file discards its temporary, and of the later
// writing's point sources before they go.
XYDataFile::~XYDataFile() {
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

void XYDataFile::WriteLater(std::function<void(LaterLines&)> lines) {
  AwaitLater();
  later_lines_ = std::move(lines);
  const auto write = [this] {
    try {
      LaterLines out(*this);
      later_lines_(out);
    } catch (...) {
      later_failure_ = std::current_exception();
    }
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
  if (!pipeline_ && !inline_) {
    try {
      pipeline_ = AcquireXYPipeline(file_);
    } catch (const std::system_error&) {
      inline_ = true;
    }
  }
  lines_ = 0;
  if (inline_) {
    XYBlockText text;
    FormatXYBlock(block_, text);
    block_.clear();
    const std::string_view written = text.view();
    file_.WriteGathered(&written, 1);
    return;
  }
  SubmitXYBlock(*pipeline_, block_);
}

void XYDataFile::Finish() {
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
      if (!block_.kinds.empty()) SubmitXYBlock(*pipeline_, block_);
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

void XYDataFile::Close() {
  Finish();
  file_.Place();
}

}  // namespace qbem
