// XYPipeline: the formatting loops and the writer loop of the XY data file, round a ring of
// blocks (export/xy_pipeline.h).

#include "export/xy_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/kept_threads.h"

namespace qbem {

namespace {
// Formatting threads at most: the writer is what bounds a big file (the system copies every byte
// into its cache), and four threads make text faster than one writer hands it over; each more
// would only add a slot's buffers to fault in.
constexpr std::size_t kMaxWorkers = 4;
// Blocks in the ring beyond one per formatting thread: room for the one being written, the one
// being gathered, and a few formatted ones waiting for the writer.
constexpr std::size_t kSpareBlocks = 4;
// The most formatted blocks the writer hands to the system in one call.
constexpr std::size_t kMaxGathered = 8;
// How much text the writer lets the system hold before it has a worker ask for it to go to the
// disk: a few blocks, so that the writing out keeps pace without a call per block.
constexpr std::size_t kWritebackBytes = std::size_t{8} << 20;
}  // namespace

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
class XYPipeline {
 public:
  // A pipeline for `file`: a kept one when there is one, else a new one, with its loops started.
  // Throws std::system_error when no thread can be had (the caller then writes inline).
  static XYPipelineHandle Acquire(AtomicFile& file, XYLinesWritten* written) {
    std::unique_ptr<XYPipeline> pipeline;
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
      pipeline = std::make_unique<XYPipeline>(workers);
    }
    pipeline->Attach(file, written);
    return XYPipelineHandle(pipeline.release());
  }

  // Hands a pipeline back when its file is done with it (finished, failed or dropped): blocks
  // not yet written are dropped, its loops end, and the ring is kept for the next file.
  static void Release(std::unique_ptr<XYPipeline> pipeline) noexcept {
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

  explicit XYPipeline(std::size_t workers) : slots_(workers + kSpareBlocks), workers_(workers) {}
  ~XYPipeline() { EndLoops(); }

  // Takes the gathered block (leaving `block` empty, with the capacity of a written one) into
  // the ring; while the ring is full, the caller formats blocks that no worker has taken yet
  // instead of waiting idle. Throws what the writer failed with.
  void Submit(XYBlock& block) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[gathered_ % slots_.size()];
    while (slot.state != kFree && !failure_) {
      if (!FormatOne(lock)) free_.wait(lock);
    }
    if (failure_) std::rethrow_exception(failure_);
    std::swap(slot.block, block);
    slot.state = kGathered;
    ++gathered_;
    lock.unlock();
    work_.notify_one();
  }

  // Waits until every submitted block is written, formatting the blocks that no worker has taken
  // yet meanwhile: once the drawing is done, its thread is one more formatter (on two cores, the
  // one that keeps both busy). Throws what the writer failed with.
  void Finish() {
    std::unique_lock lock(mutex_);
    while (written_ != gathered_) {
      if (!FormatOne(lock)) free_.wait(lock);
    }
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  enum State : uint8_t { kFree, kGathered, kFormatted };
  struct Slot {
    XYBlock block;
    XYBlockText text;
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
    std::vector<std::unique_ptr<XYPipeline>> idle;
  };

  // Starts the writer and the formatting loops for `file` (fewer formatting loops when the
  // system refuses threads; with no writer or no formatter, std::system_error).
  void Attach(AtomicFile& file, XYLinesWritten* written) {
    {
      std::lock_guard lock(mutex_);
      file_ = &file;  // every slot is free: Release drained the last file
      lines_written_ = written;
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
    lines_written_ = nullptr;
  }

  // Formats the next gathered block no one has taken, if there is one, on the calling thread;
  // `lock` is held on entry and on return. False when there was none.
  // A block whose formatting fails (no memory for its text) is the file's failure, as a failed
  // write is: the slot still counts as formatted, so the writer passes it over and nothing waits
  // for it for ever, and Submit or Finish throws the failure on the drawing thread.
  bool FormatOne(std::unique_lock<std::mutex>& lock) {
    if (stopping_ || formatting_ >= gathered_) return false;
    Slot& slot = slots_[formatting_++ % slots_.size()];
    const bool wanted = !dropping_ && !failure_;
    lock.unlock();
    std::exception_ptr failure;
    if (wanted) {
      try {
        FormatXYBlock(slot.block, slot.text);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    slot.state = kFormatted;
    formatted_.notify_one();  // only the writer waits on it
    return true;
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
      FormatOne(lock);
    }
  }

  // The writer takes every block formatted in order from the next one on (a few at most) and
  // hands their texts to the system in one call, straight from the slots' buffers. After a
  // failed write the rest of the file's blocks are passed over, so the ring comes back free for
  // the next file.
  void WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The slot is looked up anew on each wake: a new file starts the counters again at 0.
      formatted_.wait(lock, [&] {
        return stopping_ || (written_ < gathered_ && slots_[written_ % slots_.size()].state == kFormatted);
      });
      if (stopping_) return;
      const std::size_t first = written_;
      std::size_t ready = 0;
      while (ready < kMaxGathered && first + ready < gathered_ &&
             slots_[(first + ready) % slots_.size()].state == kFormatted)
        ++ready;
      const bool wanted = !dropping_ && !failure_;
      AtomicFile* file = file_;
      XYLinesWritten* told = lines_written_;
      lock.unlock();
      std::exception_ptr failure;
      if (wanted) {
        std::string_view texts[kMaxGathered];
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < ready; ++k) {
          texts[k] = slots_[(first + k) % slots_.size()].text.view();
          bytes += texts[k].size();
        }
        try {
          file->WriteGathered(texts, ready);
          since_kick_ += bytes;
        } catch (...) {
          failure = std::current_exception();
        }
      }
      const bool kick = wanted && !failure && since_kick_ >= kWritebackBytes;
      if (kick) since_kick_ = 0;
      if (told != nullptr) {
        std::size_t lines = 0;
        for (std::size_t k = 0; k < ready; ++k) lines += slots_[(first + k) % slots_.size()].block.lines;
        told->Add(lines);
      }
      for (std::size_t k = 0; k < ready; ++k) slots_[(first + k) % slots_.size()].block.clear();
      lock.lock();
      if (failure) failure_ = failure;
      for (std::size_t k = 0; k < ready; ++k) slots_[(first + k) % slots_.size()].state = kFree;
      written_ += ready;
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

  AtomicFile* file_ = nullptr;               // the file served now
  XYLinesWritten* lines_written_ = nullptr;  // told of every block the writer is done with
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

void XYPipelineRelease::operator()(XYPipeline* pipeline) const noexcept {
  XYPipeline::Release(std::unique_ptr<XYPipeline>(pipeline));
}

XYPipelineHandle AcquireXYPipeline(AtomicFile& file, XYLinesWritten* written) {
  return XYPipeline::Acquire(file, written);
}
void SubmitXYBlock(XYPipeline& pipeline, XYBlock& block) {
  pipeline.Submit(block);
}
void FinishXYPipeline(XYPipeline& pipeline) {
  pipeline.Finish();
}

}  // namespace qbem
