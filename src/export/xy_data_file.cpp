#include "export/xy_data_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/number.h"

namespace qbem {

namespace {
constexpr std::size_t kPrintZone = 14;
constexpr std::size_t kMaxPointLine = 3 * kMaxNumberTextLength;  // with CR LF
constexpr std::size_t kMaxWorkers = 16;
// Blocks in the ring beyond one per formatting thread: room for the one being written, the one
// being gathered, and a few formatted ones waiting for the writer.
constexpr std::size_t kSpareBlocks = 4;

// AppendSignedNumber, faster for the magnitudes that picture coordinates have. The general form
// is fixed notation exactly when the shortest digits have a decimal exponent from -4 to 14, that
// is for 1E-04 <= |v| < 1E+15 (the bounds as doubles), and there the shortest fixed form of
// to_chars has the same digits; everything else (0, tiny, huge, not finite) takes the general
// path.
std::size_t AppendCoordinate(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return AppendSignedNumber(out, value);
  std::size_t n = 0;
  if (value > 0) out[n++] = ' ';
  const auto result = std::to_chars(out + n, out + kMaxNumberTextLength, value, std::chars_format::fixed);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatPointLine(char* out, double x, double y) {
  std::size_t n = AppendCoordinate(out, x);
  const std::size_t y_column = (n / kPrintZone + 1) * kPrintZone;  // 0-based start of y
  std::memset(out + n, ' ', y_column - n);
  n = y_column;
  n += AppendCoordinate(out + n, y);
  return n;
}

char* PutLineEnd(char* p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

char* PutPointLine(char* p, double x, double y) {
  return PutLineEnd(p + FormatPointLine(p, x, y));
}

}  // namespace

// The text of a block, in the order its lines were written.
void XYDataFile::Format(const Block& block, std::string& out) {
  std::size_t bound = 0;
  for (uint8_t kind : block.kinds) bound += kind == kRecord ? 2 * kMaxPointLine + 2 : kMaxPointLine;
  for (const auto& text : block.texts) bound += text.size();
  out.resize(bound);
  char* p = out.data();
  const double* v = block.values.data();
  std::size_t t = 0;
  for (uint8_t kind : block.kinds) {
    switch (kind) {
      case kPoint:
        p = PutPointLine(p, v[0], v[1]);
        v += 2;
        break;
      case kEmpty:
        p = PutLineEnd(p);
        break;
      case kRecord:
        p = PutPointLine(p, v[0], v[1]);
        p = PutPointLine(p, v[2], v[3]);
        p = PutLineEnd(p);
        v += 4;
        break;
      default: {  // kText
        const std::string& text = block.texts[t++];
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p = PutLineEnd(p + text.size());
        break;
      }
    }
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

// The ring of blocks and the threads round it. Slot n % size holds block n; its state goes
// free -> gathered (the drawing thread put a block there) -> formatted (a worker turned it into
// text) -> free (the writer wrote the text). One mutex guards the states and counters; the work
// between them (formatting, writing) runs unlocked on the slot the thread owns at that moment.
class XYDataFile::Pipeline {
 public:
  // Starts the writer and one formatting thread; further ones start as blocks find every
  // thread busy, up to `workers`. Throws std::system_error when the first two cannot start (the
  // caller then writes inline).
  Pipeline(AtomicFile& file, std::size_t workers)
      : file_(file), slots_(workers + kSpareBlocks), max_workers_(workers) {
    try {
      writer_ = std::thread([this] { WriterLoop(); });
      workers_.emplace_back([this] { WorkerLoop(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~Pipeline() { Stop(); }

  // Takes the gathered block (leaving `block` empty, with the capacity of a written one) into
  // the ring, waiting while the ring is full. Throws what the writer failed with.
  void Submit(Block& block) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[gathered_ % slots_.size()];
    free_.wait(lock, [&] { return slot.state == kFree || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    std::swap(slot.block, block);
    slot.state = kGathered;
    ++gathered_;
    const bool all_busy = idle_ == 0 && workers_.size() < max_workers_;
    lock.unlock();
    work_.notify_one();
    if (all_busy) {
      try {
        workers_.emplace_back([this] { WorkerLoop(); });
      } catch (const std::system_error&) {
        max_workers_ = workers_.size();  // the ones running do the work
      }
    }
  }

  // Waits until every submitted block is written and ends the threads. Throws what the writer
  // failed with.
  void Finish() {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [&] { return written_ == gathered_ || failure_; });
    const std::exception_ptr failure = failure_;
    lock.unlock();
    Stop();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  enum State : uint8_t { kFree, kGathered, kFormatted };
  struct Slot {
    Block block;
    std::string text;
    State state = kFree;
  };

  void WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      work_.wait(lock, [&] { return stopping_ || formatting_ < gathered_; });
      --idle_;
      if (stopping_) return;
      Slot& slot = slots_[formatting_++ % slots_.size()];
      lock.unlock();
      Format(slot.block, slot.text);
      lock.lock();
      slot.state = kFormatted;
      formatted_.notify_one();  // only the writer waits on it
    }
  }

  void WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot& slot = slots_[written_ % slots_.size()];
      formatted_.wait(lock, [&] { return stopping_ || (written_ < gathered_ && slot.state == kFormatted); });
      if (stopping_) return;
      lock.unlock();
      std::exception_ptr failure;
      try {
        file_.Write(slot.text);
      } catch (...) {
        failure = std::current_exception();
      }
      slot.block.kinds.clear();
      slot.block.values.clear();
      slot.block.texts.clear();
      lock.lock();
      if (failure) {
        failure_ = failure;
        free_.notify_all();
        return;
      }
      slot.state = kFree;
      ++written_;
      free_.notify_all();  // the drawing thread, in Submit or Finish
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    formatted_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    if (writer_.joinable()) writer_.join();
  }

  AtomicFile& file_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_, formatted_, free_;
  std::size_t gathered_ = 0;    // blocks handed in so far
  std::size_t formatting_ = 0;  // blocks a worker has taken
  std::size_t written_ = 0;     // blocks written
  std::size_t idle_ = 0;        // formatting threads waiting for a block
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;  // started and joined by the drawing thread only
  std::size_t max_workers_;
  std::thread writer_;
};

XYDataFile::XYDataFile(std::string path) : file_(std::move(path)) {
  block_.kinds.reserve(kBlockLines);
  block_.values.reserve(4 * kBlockLines / 3 + 4);
}

XYDataFile::~XYDataFile() = default;  // ends the threads; the file discards its temporary

void XYDataFile::WriteTextLine(std::string_view text) {
  if (lines_ + 1 > kBlockLines) Dispatch();
  block_.kinds.push_back(kText);
  block_.texts.emplace_back(text);
  lines_ += 1;
}

void XYDataFile::Dispatch() {
  if (!pipeline_ && !inline_) {
    // The drawing thread and the writer take two cores; the rest format.
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t workers = std::clamp<std::size_t>(cores > 2 ? cores - 2 : 1, 1, kMaxWorkers);
    try {
      pipeline_ = std::make_unique<Pipeline>(file_, workers);
    } catch (const std::system_error&) {
      inline_ = true;
    }
  }
  lines_ = 0;
  if (inline_) {
    std::string text;
    Format(block_, text);
    file_.Write(text);
    block_.kinds.clear();
    block_.values.clear();
    block_.texts.clear();
    return;
  }
  pipeline_->Submit(block_);
  block_.kinds.reserve(kBlockLines);
  block_.values.reserve(4 * kBlockLines / 3 + 4);
}

void XYDataFile::Finish() {
  if (pipeline_) {
    if (!block_.kinds.empty()) pipeline_->Submit(block_);
    pipeline_->Finish();
    pipeline_.reset();
  } else {
    std::string text;
    Format(block_, text);
    file_.Write(text);
  }
  block_ = Block();
  lines_ = 0;
  file_.Finish();
}

void XYDataFile::Close() {
  Finish();
  file_.Place();
}

std::string PointLineText(double x, double y) {
  char buf[kMaxPointLine];
  return std::string(buf, FormatPointLine(buf, x, y));
}

}  // namespace qbem
