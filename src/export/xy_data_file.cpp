#include "export/xy_data_file.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "core/number.h"

namespace qbem {

namespace {
constexpr std::size_t kPrintZone = 14;
constexpr std::size_t kMaxPointLine = 3 * kMaxNumberTextLength;  // with CR LF
constexpr std::size_t kMaxWorkers = 16;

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

XYDataFile::XYDataFile(std::string path)
    : file_(std::move(path)),
      max_pending_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkers)) {
  block_.kinds.reserve(kBlockLines);
  block_.values.reserve(4 * kBlockLines / 3 + 4);
}

XYDataFile::~XYDataFile() = default;  // waits for the workers; the file discards its temporary

void XYDataFile::WriteTextLine(std::string_view text) {
  if (lines_ + 1 > kBlockLines) Dispatch();
  block_.kinds.push_back(kText);
  block_.texts.emplace_back(text);
  lines_ += 1;
}

void XYDataFile::WriteOldest() {
  std::string text = pending_.front().get();
  pending_.pop_front();
  file_.Write(text);
  spare_texts_.push_back(std::move(text));
}

void XYDataFile::Dispatch() {
  // Keep memory bounded: write what is done, and wait for the oldest when all workers are busy.
  while (!pending_.empty() &&
         pending_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    WriteOldest();
  }
  if (pending_.size() >= max_pending_) WriteOldest();
  auto block = std::make_shared<Block>();
  std::swap(*block, block_);
  block_.kinds.reserve(kBlockLines);
  block_.values.reserve(4 * kBlockLines / 3 + 4);
  lines_ = 0;
  std::string text;
  if (!spare_texts_.empty()) {
    text = std::move(spare_texts_.back());
    spare_texts_.pop_back();
  }
  auto job = [block, text = std::move(text)]() mutable {
    Format(*block, text);
    return std::move(text);
  };
  try {
    pending_.push_back(std::async(std::launch::async, std::move(job)));
  } catch (const std::system_error&) {
    // No thread to be had: format here, after everything before it.
    while (!pending_.empty()) WriteOldest();
    std::string here;
    Format(*block, here);
    file_.Write(here);
  }
}

void XYDataFile::Finish() {
  while (!pending_.empty()) WriteOldest();
  std::string text;
  Format(block_, text);
  file_.Write(text);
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
