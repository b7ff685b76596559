#pragma once
// AtomicFile: a text file written under a temporary name beside its target and renamed into place
// only when complete, so a failed write never leaves a truncated file where a good one stood.
// Output is buffered (no system call per line). Every failure throws Error naming the target
// file and the reason; the destructor of a file that was not committed removes the temporary.
//
// Targets that are not plain files. A symbolic link is followed: the file it names is replaced and
// the link stays. A character device (the null or the full device) is written straight through,
// as there is no file there to keep; a rename would put a plain file in place of the device. A
// folder or any other kind of special file is refused.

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
  std::string final_path_;  // what the temporary is renamed to: path_, or the file a link names
  int fd_ = -1;
  bool direct_ = false;  // writing straight into a device, no temporary
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace qbem
