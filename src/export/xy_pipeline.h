#pragma once
// The XY data file's pipeline: a few formatting loops turn gathered blocks into text while the
// drawing goes on, and one writer loop writes the texts in the order of the blocks, each loop on
// a kept thread (core/kept_threads.h). A fixed ring of blocks, each with its text buffer, passes
// round the pipeline and is reused, so memory stays bounded whatever the size of the file; the
// drawing waits when the ring is full. A big file is handed to the disk every few megabytes while
// it is written, so that the sync at its end has little left to wait for.
//
// A pipeline's ring outlives the files it serves: handed back, it waits for the next big file
// (xy_pipeline.cpp says why, and what a child made by fork() does).

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "export/xy_format.h"
#include "io/atomic_file.h"

namespace qbem {

class XYPipeline;

// Hands a pipeline back when its file is done with it (finished, failed or dropped): blocks not
// yet written are dropped, its loops end, and the ring is kept for the next file.
struct XYPipelineRelease {
  void operator()(XYPipeline* pipeline) const noexcept;
};
using XYPipelineHandle = std::unique_ptr<XYPipeline, XYPipelineRelease>;

// How far the writing of a file has come, for a thread that waits for it: the lines written (or
// passed over after a failure), told by the writer block by block.
struct XYLinesWritten {
  std::mutex mutex;
  std::condition_variable moved;  // notified as `lines` grows
  std::size_t lines = 0;

  void Add(std::size_t written) {
    {
      std::lock_guard lock(mutex);
      lines += written;
    }
    moved.notify_all();
  }
};

// A pipeline serving `file` alone until it is handed back: a kept ring when there is one, else a
// new one, with its loops started; the writer tells `written` (when given) of every block it is
// done with. Throws std::system_error when no thread can be had (the caller then writes inline).
XYPipelineHandle AcquireXYPipeline(AtomicFile& file, XYLinesWritten* written = nullptr);

// Takes the gathered block (leaving `block` empty, with the capacity of a written one) into the
// ring, waiting while the ring is full. Throws what the writer failed with.
void SubmitXYBlock(XYPipeline& pipeline, XYBlock& block);

// Waits until every submitted block is written. Throws what the writer failed with.
void FinishXYPipeline(XYPipeline& pipeline);

}  // namespace qbem
