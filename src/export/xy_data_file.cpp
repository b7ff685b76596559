#include "export/xy_data_file.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/kept_threads.h"
#include "core/number.h"

#ifdef QBEM_WITH_DRAGONBOX
#include <fmt/format.h>
#endif

namespace qbem {

namespace {
constexpr std::size_t kPrintZone = 14;
constexpr std::size_t kMaxPointLine = 3 * kMaxNumberTextLength;  // with CR LF
constexpr std::size_t kMaxWorkers = 16;
// Blocks in the ring beyond one per formatting thread: room for the one being written, the one
// being gathered, and a few formatted ones waiting for the writer.
constexpr std::size_t kSpareBlocks = 4;
// How much text the writer lets the system hold before it has a worker ask for it to go to the
// disk: a few blocks, so that the writing out keeps pace without a call per block.
constexpr std::size_t kWritebackBytes = std::size_t{8} << 20;

// AppendSignedNumber, faster for the magnitudes that picture coordinates have. The general form
// is fixed notation exactly when the shortest digits have a decimal exponent from -4 to 14, that
// is for 1E-04 <= |v| < 1E+15 (the bounds as doubles), and there the shortest fixed form of
// to_chars has the same digits; everything else (0, tiny, huge, not finite) takes the general
// path.
#ifdef QBEM_WITH_DRAGONBOX
// The fixed form from the shortest digits: `significand` times 10^exponent is the decimal with
// the fewest digits that reads back as the double (the nearest such one, ties to even), which
// is what to_chars picks too. Dragonbox finds those digits in about a third of to_chars' time,
// and the point lines are most of the cost of an XY data file.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Puts the `count` decimal digits of `value` (leading zeros included) so that they end at `end`.
void PutSmallDigitsBefore(char* end, uint32_t value, int count) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    *--end = kDigitPairs[pair + 1];
    *--end = kDigitPairs[pair];
  }
  if (count == 1) *--end = static_cast<char>('0' + value % 10);
}

// The same for up to 24 digits, eight at a time in 32 bits, so that the chunks' divisions do
// not wait for one another.
void PutDigitsBefore(char* end, uint64_t value, int count) {
  constexpr uint64_t kChunk = 100000000;
  while (count > 8) {
    PutSmallDigitsBefore(end, static_cast<uint32_t>(value % kChunk), 8);
    value /= kChunk;
    end -= 8;
    count -= 8;
  }
  PutSmallDigitsBefore(end, static_cast<uint32_t>(value), count);
}

int DigitCount(uint64_t value) {
  int count = 1;
  for (uint64_t bound = 10; count < 20 && value >= bound; bound *= 10) ++count;
  return count;
}

char* PutFixed(char* out, uint64_t significand, int exponent) {
  while (significand % 10 == 0 && significand != 0) {
    significand /= 10;
    ++exponent;
  }
  if (exponent >= 0) {  // a whole number: its digits and the zeros after them
    const int count = DigitCount(significand);
    PutDigitsBefore(out + count, significand, count);
    for (int k = 0; k < exponent; ++k) out[count + k] = '0';
    return out + count + exponent;
  }
  // The whole part, the point and the fraction's -exponent digits, leading zeros included
  // (below 1E+15 the significand has at most 17 digits, so -exponent is at most 21).
  static constexpr uint64_t kPowers[] = {1,
                                         10,
                                         100,
                                         1000,
                                         10000,
                                         100000,
                                         1000000,
                                         10000000,
                                         100000000,
                                         1000000000,
                                         10000000000,
                                         100000000000,
                                         1000000000000,
                                         10000000000000,
                                         100000000000000,
                                         1000000000000000,
                                         10000000000000000,
                                         100000000000000000,
                                         1000000000000000000,
                                         10000000000000000000ULL};
  const int fraction_digits = -exponent;
  uint64_t whole = 0, fraction = significand;
  if (fraction_digits < 20) {
    whole = significand / kPowers[fraction_digits];
    fraction = significand % kPowers[fraction_digits];
  }
  const int whole_digits = DigitCount(whole);
  PutDigitsBefore(out + whole_digits, whole, whole_digits);
  out[whole_digits] = '.';
  char* end = out + whole_digits + 1 + fraction_digits;
  PutDigitsBefore(end, fraction, fraction_digits);
  return end;
}
#endif

std::size_t AppendCoordinate(char* out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return AppendSignedNumber(out, value);
  std::size_t n = 0;
  out[n++] = value > 0 ? ' ' : '-';
#ifdef QBEM_WITH_DRAGONBOX
  const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
  return static_cast<std::size_t>(PutFixed(out + n, decimal.significand, decimal.exponent) - out);
#else
  const auto result = std::to_chars(out + n, out + kMaxNumberTextLength, magnitude, std::chars_format::fixed);
  return static_cast<std::size_t>(result.ptr - out);
#endif
}

std::size_t FormatPointLine(char* out, double x, double y) {
  std::size_t n = AppendCoordinate(out, x);
  const std::size_t y_column = (n / kPrintZone + 1) * kPrintZone;  // 0-based start of y
  // At most a print zone of blanks; the ones past y_column are overwritten by y's text, which is
  // at least two characters.
  static_assert(kPrintZone <= 16);
  std::memcpy(out + n, "                ", 16);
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
void XYDataFile::Format(const Block& block, Text& out) {
  constexpr std::size_t kRecordBound = 2 * kMaxPointLine + 2;
  std::size_t bound = 0;
  for (uint8_t kind : block.kinds) bound += kind == kRecord ? kRecordBound : kMaxPointLine;
  for (const auto& text : block.texts) bound += text.size();
  for (const SegmentRun& run : block.runs) bound += std::size_t{run.segments} * kRecordBound;
  char* p = out.Room(bound);
  const double* v = block.values.data();
  std::size_t t = 0;
  const SegmentRun* run = block.runs.begin();
  // The wireframe's grid lines and the contour lines are drawn as chains, each segment starting
  // where the one before it ended, so a record's first point line is most often the text of the
  // last record's second one: that text is copied instead of formatted again. The values are
  // compared bit for bit, so the copy is exactly what formatting would give (0 and -0 differ).
  double last_end[2] = {};          // the values of the last record's second point line
  const char* last_text = nullptr;  // and its text with the line end
  std::size_t last_length = 0;
  const auto put_record = [&](const double* ends) {
    if (last_text != nullptr && std::memcmp(last_end, ends, sizeof last_end) == 0) {
      std::memcpy(p, last_text, last_length);
      p += last_length;
    } else {
      p = PutPointLine(p, ends[0], ends[1]);
    }
    last_text = p;
    p = PutPointLine(p, ends[2], ends[3]);
    last_length = static_cast<std::size_t>(p - last_text);
    std::memcpy(last_end, ends + 2, sizeof last_end);
    p = PutLineEnd(p);
  };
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
        put_record(v);
        v += 4;
        break;
      case kRun: {
        // The points a piece at a time, each piece from the last point of the one before.
        constexpr uint32_t kPiece = 256;
        double points[2 * (kPiece + 1)];
        for (uint32_t done = 0; done < run->segments;) {
          const uint32_t n = std::min(kPiece, run->segments - done);
          run->source->WrittenPoints(run->first + done * run->stride, run->stride, n + 1, points);
          for (uint32_t k = 0; k < n; ++k) put_record(points + 2 * k);
          done += n;
        }
        ++run;
        break;
      }
      default: {  // kText
        const std::string& text = block.texts[t++];
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p = PutLineEnd(p + text.size());
        break;
      }
    }
  }
  out.SetEnd(p);
}

// The ring of blocks and the threads round it. Slot n % size holds block n of the file the
// pipeline serves; its state goes free -> gathered (the drawing thread put a block there) ->
// formatted (a worker turned it into text) -> free (the writer wrote the text). One mutex guards
// the states and counters; the work between them (formatting, writing) runs unlocked on the slot
// the thread owns at that moment. Each file starts at slot 0, so
// a small file uses, and keeps warm, only the first few slots.
//
// A pipeline outlives the files it serves: when a file is done with it, its loops end, their
// kept threads go back to core/kept_threads.h, and the ring with its text buffers waits in a
// small process-wide list for the next big file, so a long session neither faults in new
// buffers for every file nor grows from run to run. A file holds its pipeline alone from its
// first full block to Finish, so two files open at once (a second thread, a second export) each
// have one. A child made by fork() leaves the list, which its parent filled, alone.
class XYDataFile::Pipeline {
 public:
  // A pipeline for `file`: a kept one when there is one, else a new one, with its loops started.
  // Throws std::system_error when no thread can be had (the caller then writes inline).
  static std::unique_ptr<Pipeline> Acquire(AtomicFile& file) {
    std::unique_ptr<Pipeline> pipeline;
    Kept& kept = Kept::Shared();
    if (KeptThreads::Shared().OwnedHere()) {
      std::lock_guard lock(kept.mutex);
      if (!kept.idle.empty()) {
        pipeline = std::move(kept.idle.back());
        kept.idle.pop_back();
      }
    }
    if (!pipeline) {
      // The drawing thread and the writer take two cores; the rest format.
      const int cores = HardwareThreads();
      const std::size_t workers = std::clamp<std::size_t>(cores > 2 ? cores - 2 : 1, 1, kMaxWorkers);
      pipeline = std::make_unique<Pipeline>(workers);
    }
    pipeline->Attach(file);
    return pipeline;
  }

  // Hands a pipeline back when its file is done with it (finished, failed or dropped): blocks
  // not yet written are dropped, its loops end, and the ring is kept for the next file.
  static void Release(std::unique_ptr<Pipeline> pipeline) noexcept {
    if (pipeline->kept_threads_ && !KeptThreads::Shared().OwnedHere()) {
      (void)pipeline.release();  // a child made by fork(): the loops' threads are not here
      return;
    }
    pipeline->Drain();
    pipeline->EndLoops();
    if (pipeline->kept_threads_) {
      Kept& kept = Kept::Shared();
      std::lock_guard lock(kept.mutex);
      if (kept.idle.size() < kMaxKeptPipelines) kept.idle.push_back(std::move(pipeline));
    }
  }

  explicit Pipeline(std::size_t workers) : slots_(workers + kSpareBlocks), workers_(workers) {}
  ~Pipeline() { EndLoops(); }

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
    lock.unlock();
    work_.notify_one();
  }

  // Waits until every submitted block is written. Throws what the writer failed with.
  void Finish() {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [&] { return written_ == gathered_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  enum State : uint8_t { kFree, kGathered, kFormatted };
  struct Slot {
    Block block;
    Text text;
    State state = kFree;
  };
  static constexpr std::size_t kMaxKeptPipelines = 4;

  // The pipelines waiting for a file. Never destroyed, so that ending the process frees no
  // buffers it is about to give back anyway.
  struct Kept {
    static Kept& Shared() {
      static Kept* kept = new Kept;
      return *kept;
    }
    std::mutex mutex;
    std::vector<std::unique_ptr<Pipeline>> idle;
  };

  // Starts the writer and the formatting loops for `file` (fewer formatting loops when the
  // system refuses threads; with no writer or no formatter, std::system_error).
  void Attach(AtomicFile& file) {
    {
      std::lock_guard lock(mutex_);
      file_ = &file;  // every slot is free: Release drained the last file
      gathered_ = formatting_ = written_ = 0;
      failure_ = nullptr;
      dropping_ = false;
      stopping_ = false;
    }
    KeptThreads& threads = KeptThreads::Shared();
    kept_threads_ = threads.OwnedHere();
    try {
      loops_.push_back(threads.Start([this] { WriterLoop(); }));
      loops_.push_back(threads.Start([this] { WorkerLoop(); }));
    } catch (...) {
      EndLoops();
      throw;
    }
    try {
      while (loops_.size() < workers_ + 1) loops_.push_back(threads.Start([this] { WorkerLoop(); }));
    } catch (const std::system_error&) {
      // The ones running do the work.
    }
  }

  // Lets the threads run through what was handed in without formatting or writing it, and
  // waits for them, so the ring is all free and the file is no longer touched.
  void Drain() noexcept {
    std::unique_lock lock(mutex_);
    dropping_ = true;
    lock.unlock();
    work_.notify_all();
    formatted_.notify_all();
    lock.lock();
    free_.wait(lock, [&] { return written_ == gathered_ && kicking_ == 0; });
    writeback_ = nullptr;
    since_kick_ = 0;
    file_ = nullptr;
  }

  void WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stopping_ || formatting_ < gathered_ || writeback_ != nullptr; });
      if (stopping_) return;
      if (writeback_ != nullptr) {
        // The file's text so far goes to the disk while the rest is made, so that the sync at
        // the end waits for the last part only; a worker asks for it, not the writer, which
        // would have to wait while the system sets the writing out.
        AtomicFile* file = std::exchange(writeback_, nullptr);
        ++kicking_;
        lock.unlock();
        file->StartWriteback();
        lock.lock();
        --kicking_;
        free_.notify_all();
        continue;
      }
      Slot& slot = slots_[formatting_++ % slots_.size()];
      const bool wanted = !dropping_ && !failure_;
      lock.unlock();
      if (wanted) Format(slot.block, slot.text);
      lock.lock();
      slot.state = kFormatted;
      formatted_.notify_one();  // only the writer waits on it
    }
  }

  // After a failed write the rest of the file's blocks are passed over, so the ring comes
  // back free for the next file.
  void WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The slot is looked up anew on each wake: a new file starts the counters again at 0.
      formatted_.wait(lock, [&] {
        return stopping_ || (written_ < gathered_ && slots_[written_ % slots_.size()].state == kFormatted);
      });
      if (stopping_) return;
      Slot& slot = slots_[written_ % slots_.size()];
      const bool wanted = !dropping_ && !failure_;
      AtomicFile* file = file_;
      lock.unlock();
      std::exception_ptr failure;
      if (wanted) {
        try {
          file->Write(slot.text.view());
          since_kick_ += slot.text.size();
        } catch (...) {
          failure = std::current_exception();
        }
      }
      const bool kick = wanted && !failure && since_kick_ >= kWritebackBytes;
      if (kick) since_kick_ = 0;
      slot.block.kinds.clear();
      slot.block.values.clear();
      slot.block.texts.clear();
      slot.block.runs.clear();
      lock.lock();
      if (failure) failure_ = failure;
      slot.state = kFree;
      ++written_;
      free_.notify_all();  // the drawing thread, in Submit, Finish or Drain
      if (kick) {
        writeback_ = file;
        work_.notify_one();
      }
    }
  }

  // Ends the loops and waits until their threads have left them.
  void EndLoops() noexcept {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    formatted_.notify_all();
    for (KeptThreads::Task& loop : loops_) {
      try {
        loop.Wait();
      } catch (...) {
        // The loops catch what a write throws; nothing else can come out of them.
      }
    }
    loops_.clear();
  }

  AtomicFile* file_ = nullptr;  // the file served now
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_, formatted_, free_;
  std::size_t gathered_ = 0;    // blocks handed in so far
  std::size_t formatting_ = 0;  // blocks a worker has taken
  std::size_t written_ = 0;     // blocks written (or passed over)
  bool stopping_ = false;
  bool dropping_ = false;            // the file was dropped: what is left goes unwritten
  AtomicFile* writeback_ = nullptr;  // a file whose text so far a worker is to start writing out
  int kicking_ = 0;                  // workers doing so
  std::size_t since_kick_ = 0;       // bytes the writer wrote since it last asked (its own)
  std::exception_ptr failure_;
  const std::size_t workers_;             // formatting loops a file gets
  std::vector<KeptThreads::Task> loops_;  // the writer's, then the formatters'
  bool kept_threads_ = false;             // the loops run on kept threads (not in a forked child)
};

XYDataFile::XYDataFile(std::string path) : file_(std::move(path)) {}

// The pipeline lets go of the file before the file discards its temporary, and of the later
// writing's point sources before they go.
XYDataFile::~XYDataFile() {
  AwaitLater();
  if (pipeline_) Pipeline::Release(std::move(pipeline_));
}

void XYDataFile::WriteTextLine(std::string_view text) {
  if (later_.valid()) AwaitLater();
  if (lines_ + 1 > kBlockLines) Dispatch();
  block_.kinds.push_back(kText);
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
    block_.kinds.push_back(kRun);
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
      pipeline_ = Pipeline::Acquire(file_);
    } catch (const std::system_error&) {
      inline_ = true;
    }
  }
  lines_ = 0;
  if (inline_) {
    Text text;
    Format(block_, text);
    block_.kinds.clear();
    block_.values.clear();
    block_.texts.clear();
    block_.runs.clear();
    file_.Write(text.view());
    return;
  }
  pipeline_->Submit(block_);
}

void XYDataFile::Finish() {
  AwaitLater();
  // The later writing's point sources go only once no block can name them: after the pipeline
  // is done with the file, or after the last block is formatted here.
  if (deferred_failure_) {
    if (pipeline_) Pipeline::Release(std::move(pipeline_));
    later_lines_ = nullptr;
    std::rethrow_exception(deferred_failure_);
  }
  if (pipeline_) {
    std::exception_ptr failure;
    try {
      if (!block_.kinds.empty()) pipeline_->Submit(block_);
      pipeline_->Finish();
    } catch (...) {
      failure = std::current_exception();
    }
    Pipeline::Release(std::move(pipeline_));
    later_lines_ = nullptr;
    if (failure) std::rethrow_exception(failure);
  } else {
    Text text;
    Format(block_, text);
    later_lines_ = nullptr;
    file_.Write(text.view());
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
