#pragma once
// XYDataFile: the open XY data file that the drawing routines append segment records to.
//
// Layout: three header lines (written by the Overview command), then segment records of three
// lines each: the point line of the first end, that of the second end, an empty line
// (export/xy_format.h gives the text of a point line). Every line ends with CR LF. The drawing
// routines add 1 to the session's LineCount per line they write.
//
// Turning numbers into text is most of the cost of a big file, so the drawing thread only gathers
// the lines as values, in blocks of a few thousand lines (XYBlock). From its first full block to
// Finish a file holds a pipeline of formatting loops and a writer (export/xy_pipeline.h). A record
// that starts where the one before it ended (the drawing's chains) gets a copy of that point
// line's text instead of a second formatting. The bytes are the same as line-by-line formatting
// would give.
//
// The later writing. A wireframe's segments drawn whole come as runs along its grid lines: the
// drawing hands the file the run (its first point, its step and its length) and the point source
// that gives the written values of the run's points, and the formatting loops fetch the points
// themselves, so the drawing thread neither works out nor stores a record's values. Runs come
// only through a later writing: the wireframe hands the file its whole list of runs and pieces
// with their source (WriteLater), and a kept thread writes them while the run paints its
// pictures. What the later writing reads it holds itself (the lists, and a source that owns or
// shares immutably what it projects from), so nothing of the caller need stay as it is; the file
// keeps the writing until it is finished or dropped, so a source outlives every block that names
// it. A caller that waits for the writing at Finish may be told how far it has come (the lines
// written out of those to write) and may stop it there: the rest of the writing is then dropped,
// and the later writing ends at its next block.
//
// Writing goes through AtomicFile: nothing replaces the target before Close, and a file that is
// never closed leaves no trace. A write that fails on the writer thread is thrown to the drawing
// thread at its next block or at Close.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/kept_threads.h"
#include "core/progress.h"
#include "export/xy_format.h"
#include "export/xy_pipeline.h"
#include "io/atomic_file.h"

namespace qbem {

class XYDataFile {
 public:
  explicit XYDataFile(std::string path);
  ~XYDataFile();
  XYDataFile(const XYDataFile&) = delete;
  XYDataFile& operator=(const XYDataFile&) = delete;

  void WriteTextLine(std::string_view text);
  void WritePointLine(double x, double y) {
    if (later_.valid()) AwaitLater();
    if (lines_ + 1 > kBlockLines) Dispatch();
    block_.kinds.push_back(XYBlock::kPoint);
    double* v = block_.values.grow(2);
    v[0] = x;
    v[1] = y;
    lines_ += 1;
  }
  void WriteEmptyLine() {
    if (later_.valid()) AwaitLater();
    if (lines_ + 1 > kBlockLines) Dispatch();
    block_.kinds.push_back(XYBlock::kEmpty);
    lines_ += 1;
  }
  // The three lines of one segment record.
  void WriteSegmentRecord(double x1, double y1, double x2, double y2) {
    if (later_.valid()) AwaitLater();
    PutSegmentRecord(x1, y1, x2, y2);
  }
  // What a later writing writes its records through, on the file's own thread.
  class LaterLines {
   public:
    void WriteSegmentRecord(double x1, double y1, double x2, double y2) {
      file_.PutSegmentRecord(x1, y1, x2, y2);
    }
    // The `segments` records of a run: each from point first + k stride to the next point of the
    // run (k = 0 .. segments - 1), as that many WriteSegmentRecord calls would write them.
    void WriteSegmentRun(const XYPointSource& source, uint32_t first, uint32_t stride, uint32_t segments) {
      file_.PutSegmentRun(source, first, stride, segments);
    }

   private:
    friend class XYDataFile;
    explicit LaterLines(XYDataFile& file) : file_(file) {}
    XYDataFile& file_;
  };
  // The rest of a drawing's records, written on a thread of the file's own while the drawing
  // goes on (with no thread to be had, here and now): `lines` makes them through the LaterLines
  // it gets, after everything written before. The file keeps `lines`, and the point sources it
  // holds, until it is finished or dropped; any other call waits for the later writing first,
  // and what failed in it is thrown at the next block or at Close. `line_count` is the number of
  // lines it will write (three a record), the measure of the progress that Finish reports.
  void WriteLater(std::function<void(LaterLines&)> lines, double line_count);

  // Writes what is left and puts the finished file into place.
  void Close(StageProgress* progress = nullptr);
  // Writes what is left and syncs it; file().Place() or a group commit places it. While it waits
  // for a later writing it reports to `progress` (when given) the share of the file's lines written
  // so far, from this thread, at once and then as the writer goes on; what the report throws
  // (RunCancelled) drops the rest of the writing and is thrown on.
  void Finish(StageProgress* progress = nullptr);
  AtomicFile& file() { return file_; }
  const std::string& path() const { return file_.path(); }

 private:
  void PutSegmentRecord(double x1, double y1, double x2, double y2) {
    if (lines_ + 3 > kBlockLines) Dispatch();
    block_.kinds.push_back(XYBlock::kRecord);
    double* v = block_.values.grow(4);
    v[0] = x1;
    v[1] = y1;
    v[2] = x2;
    v[3] = y2;
    lines_ += 3;
  }

  void PutSegmentRun(const XYPointSource& source, uint32_t first, uint32_t stride, uint32_t segments);
  void AwaitLater() noexcept;  // waits for the later writing; what failed in it is kept for Dispatch
  void ReportLater(StageProgress& progress);  // waits for it, telling `progress` how far the file is

  static constexpr std::size_t kBlockLines = XYBlock::kLines;
  void Dispatch();  // hands the gathered block to the pipeline (taken on the first call)

  AtomicFile file_;
  XYBlock block_;
  std::size_t lines_ = 0;                         // lines in block_
  std::size_t handed_on_ = 0;                     // lines of the blocks handed to the writing so far
  double lines_to_write_ = 0;                     // all the file's lines, once a later writing is given
  XYLinesWritten written_;                        // what the writing has written of them
  bool later_done_ = true;                        // the later writing has returned (under written_.mutex)
  std::atomic<bool> dropped_{false};              // the rest of the writing goes unwritten
  std::exception_ptr deferred_failure_;           // what the later writing could not throw
  std::function<void(LaterLines&)> later_lines_;  // kept until the file is finished or dropped
  std::exception_ptr later_failure_;
  KeptThreads::Task later_;
  XYPipelineHandle pipeline_;
  bool inline_ = false;  // no thread to be had: blocks are formatted and written right here
};

}  // namespace qbem
