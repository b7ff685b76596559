#pragma once
// XYDataFile: the open XY data file that the drawing routines append segment records to.
//
// Layout: three header lines (written by the Overview command), then segment records of three
// lines each: the point line of the first end, that of the second end, an empty line. A point
// line holds x from column 1 and y from the start of the next 14-column print zone after x's text
// (always at least one blank between them, so a 14-character x never runs into a negative y), each
// in the general decimal form with a blank in place of the sign of a non-negative value. Every
// line ends with CR LF. The drawing routines add 1 to the session's LineCount per line they write.
//
// Turning numbers into text is most of the cost of a big file, so the drawing thread only gathers
// the lines as values, in blocks of a few thousand lines. From its first full block to Finish
// a file holds a pipeline: a few formatting threads turn blocks into text while the drawing
// goes on, and one writer thread writes the texts in the order of the blocks. A fixed ring of
// blocks, each with its text buffer, passes round the pipeline and is reused, so memory stays
// bounded whatever the size of the file; the drawing waits when the ring is full. The pipeline,
// threads and ring, is kept for the next big file, so a long session starts its threads once
// and its memory does not grow from run to run. A record that starts where the one before it
// ended (the drawing's chains) gets a copy of that point line's text instead of a second
// formatting, and a big file is handed to the disk every few megabytes while it is written, so
// that the sync at its end has little left to wait for. The bytes
// are the same as line-by-line formatting would give.
//
// A wireframe's segments drawn whole come as runs along its grid lines: the drawing hands the file
// the run (its first point, its step and its length) and the point source that gives the written
// values of the run's points, and the formatting threads fetch the points themselves, so the
// drawing thread neither works out nor stores a record's values. Runs come only through a later
// writing: the wireframe hands the file its whole list of runs and pieces with their source
// (WriteLater), and a thread of the file's own writes them while the run paints its pictures. The
// file keeps the list and the source until it is finished or dropped, so a source outlives every
// block that names it.
//
// Writing goes through AtomicFile: nothing replaces the target before Close, and a file that is
// never closed leaves no trace. A write that fails on the writer thread is thrown to the drawing
// thread at its next block or at Close.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/kept_threads.h"
#include "io/atomic_file.h"

namespace qbem {

// The written values of the points that runs of whole segments join, numbered as the drawing
// numbers them; read by the formatting threads, so it must give the same values on any thread.
class XYPointSource {
 public:
  // The written (x, y) of `count` points: point `first` and every `stride`-th one after it, into
  // out[0..2 count).
  virtual void WrittenPoints(uint32_t first, uint32_t stride, uint32_t count, double* out) const = 0;

 protected:
  ~XYPointSource() = default;
};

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
    block_.kinds.push_back(kPoint);
    double* v = block_.values.grow(2);
    v[0] = x;
    v[1] = y;
    lines_ += 1;
  }
  void WriteEmptyLine() {
    if (later_.valid()) AwaitLater();
    if (lines_ + 1 > kBlockLines) Dispatch();
    block_.kinds.push_back(kEmpty);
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
  // and what failed in it is thrown at the next block or at Close.
  void WriteLater(std::function<void(LaterLines&)> lines);

  void Close();   // writes what is left and puts the finished file into place
  void Finish();  // writes what is left and syncs it; file().Place() or a group commit places it
  AtomicFile& file() { return file_; }
  const std::string& path() const { return file_.path(); }

 private:
  void PutSegmentRecord(double x1, double y1, double x2, double y2) {
    if (lines_ + 3 > kBlockLines) Dispatch();
    block_.kinds.push_back(kRecord);
    double* v = block_.values.grow(4);
    v[0] = x1;
    v[1] = y1;
    v[2] = x2;
    v[3] = y2;
    lines_ += 3;
  }

  void PutSegmentRun(const XYPointSource& source, uint32_t first, uint32_t stride, uint32_t segments);
  void AwaitLater() noexcept;  // waits for the later writing; what failed in it is kept for Dispatch

  enum Kind : uint8_t { kPoint, kEmpty, kRecord, kText, kRun };
  static constexpr std::size_t kBlockLines = 8192;
  // Room for the most a block can hold, taken once and never zeroed: a segment record costs the
  // drawing a few stores.
  template <typename T, std::size_t kCapacity>
  class Run {
   public:
    void push_back(T value) { items_[size_++] = value; }
    T* grow(std::size_t n) {
      T* at = items_.get() + size_;
      size_ += n;
      return at;
    }
    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return items_.get(); }
    const T* begin() const { return items_.get(); }
    const T* end() const { return items_.get() + size_; }

   private:
    std::unique_ptr<T[]> items_{new T[kCapacity]};
    std::size_t size_ = 0;
  };
  struct SegmentRun {
    const XYPointSource* source;
    uint32_t first, stride, segments;
  };
  struct Block {
    Run<uint8_t, kBlockLines> kinds;  // one a line; a record or a run takes one for all its lines
    Run<SegmentRun, kBlockLines / 3> runs;
    Run<double, 2 * kBlockLines> values;  // 2 per point line, 4 per record
    std::vector<std::string> texts;       // the text lines, in order
  };

  class Pipeline;

  // A block's text. Its room is taken for the most the block could need, and neither zeroed nor
  // touched beyond the text: the pages a text does not reach cost nothing, and the room is kept
  // from block to block.
  class Text {
   public:
    char* Room(std::size_t bound) {
      if (bound > capacity_) {
        data_.reset(new char[bound]);
        capacity_ = bound;
      }
      return data_.get();
    }
    void SetEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }

   private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0, size_ = 0;
  };
  static void Format(const Block& block, Text& out);
  void Dispatch();  // hands the gathered block to the pipeline (taken on the first call)

  AtomicFile file_;
  Block block_;
  std::size_t lines_ = 0;                         // lines in block_
  std::exception_ptr deferred_failure_;           // what the later writing could not throw
  std::function<void(LaterLines&)> later_lines_;  // kept until the file is finished or dropped
  std::exception_ptr later_failure_;
  KeptThreads::Task later_;
  std::unique_ptr<Pipeline> pipeline_;
  bool inline_ = false;  // no thread to be had: blocks are formatted and written right here
};

// The text of one point line without its line end (for tests and tools).
std::string PointLineText(double x, double y);

}  // namespace qbem
