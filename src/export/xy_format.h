#pragma once
// The text of the XY data file: its point lines, and the text of a block of lines as the drawing
// gathered them (XYBlock), which the file's formatting loops make (export/xy_pipeline.h).
//
// A point line holds x from column 1 and y from the start of the next 14-column print zone after
// x's text (always at least one blank between them, so a 14-character x never runs into a negative
// y), each in the general decimal form with a blank in place of the sign of a non-negative value.
// Every line ends with CR LF. A block's text is the same, byte for byte, as its lines formatted
// one by one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The lines of one block as the drawing gathered them: values, not yet text.
struct XYBlock {
  enum Kind : uint8_t { kPoint, kEmpty, kRecord, kText, kRun };
  static constexpr std::size_t kLines = 8192;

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
  Run<uint8_t, kLines> kinds;  // one a line; a record or a run takes one for all its lines
  Run<SegmentRun, kLines / 3> runs;
  Run<double, 2 * kLines> values;  // 2 per point line, 4 per record
  std::vector<std::string> texts;  // the text lines, in order
  std::size_t lines = 0;           // lines of the file the block holds, set as it is handed on

  void clear() {
    kinds.clear();
    runs.clear();
    values.clear();
    texts.clear();
    lines = 0;
  }
};

// A block's text. Its room is taken for the most the block could need, and neither zeroed nor
// touched beyond the text: the pages a text does not reach cost nothing, and the room is kept
// from block to block.
class XYBlockText {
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

// The text of a block, in the order its lines were written; a run's points come from its source.
void FormatXYBlock(const XYBlock& block, XYBlockText& out);

// The text of one point line without its line end (for tests and tools).
std::string PointLineText(double x, double y);

}  // namespace qbem
