#pragma once
// A file's bytes for reading without copying them: mapped read-only, page by page as they are
// touched, or held whole where the file cannot be mapped.
//
// MappedFile      the bytes, as a string_view; moves, never copies; unmaps when it goes.
// MapWholeFile    maps the open regular file `fd` of `size` bytes, or says it cannot (an empty
//                 file, a file system or an address-space limit that refuses it); the caller
//                 then reads the file whole and hands the bytes to MappedFile's other constructor.
//
// A file cut short by another program while it is mapped would raise SIGBUS on the first touch of
// a page past its new end. While a MappedFile holds a mapping, a SIGBUS handler of its own puts
// zero pages in place of the rest of that mapping instead, so a reader goes on and finds NUL bytes
// where the file ended, as if the file had shrunk before it was read. Faults outside the mappings
// in use go to the handler that was there before. Up to 16 mappings at once are guarded; one
// more is still mapped, unguarded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qbem {

class MappedFile {
 public:
  MappedFile() = default;
  // Bytes read whole, for a file that could not be mapped.
  explicit MappedFile(std::string bytes) : bytes_(std::move(bytes)) {}
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;

  std::string_view view() const {
    return mapping_ ? std::string_view(static_cast<const char*>(mapping_), size_) : std::string_view(bytes_);
  }
  operator std::string_view() const { return view(); }  // NOLINT: reads like the text it holds
  bool mapped() const { return mapping_ != nullptr; }
  // Whether a shrink of the file under the mapping reads as NUL bytes (a guard slot was free).
  bool guarded() const { return guard_ >= 0; }

 private:
  friend std::optional<MappedFile> MapWholeFile(int fd, std::size_t size);
  MappedFile(const void* mapping, std::size_t size);
  void Release();

  const void* mapping_ = nullptr;
  std::size_t size_ = 0;
  int guard_ = -1;  // the slot that turns a fault past a shrunk file's end into zero bytes
  std::string bytes_;
};

// Read-only and private, with sequential read-ahead; `fd` may be closed once this returns.
std::optional<MappedFile> MapWholeFile(int fd, std::size_t size);

}  // namespace qbem
