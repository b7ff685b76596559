#pragma once
// AtomicFile: a text file written under a temporary name beside its target and renamed into place
// only when complete, so a failed write never leaves a truncated file where a good one stood.
// Output is buffered (no system call per line). Every failure throws Error naming the target
// file and the reason; the destructor of a file that was not committed removes the temporary.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace qbem {

class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (buffer_.size() - used_ < bytes.size()) Flush(bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Room for at least n more bytes at reserve(n); then commit(k) with k <= n written.
  char* reserve(std::size_t n) {
    if (buffer_.size() - used_ < n) Flush(n);
    return buffer_.data() + used_;
  }
  void commit(std::size_t n) { used_ += n; }

  void Commit();   // flush, close and rename into place
  void Discard();  // close and remove the temporary
  const std::string& path() const { return path_; }

 private:
  void Flush(std::size_t need);
  [[noreturn]] void Fail(const char* what, int error_number);

  std::string path_, temp_path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace qbem
