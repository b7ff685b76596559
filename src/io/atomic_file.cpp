#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/error.h"

namespace qbem {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw Error("No output file name: the output file name box is empty");
  final_path_ = path_;
  struct stat target {};
  const bool replaces = ::stat(path_.c_str(), &target) == 0;
  if (replaces) {
    if (S_ISDIR(target.st_mode)) throw Error("Could not create " + path_ + ": it is a folder");
    if (S_ISCHR(target.st_mode)) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) Fail("Could not open", errno);
      direct_ = true;
      buffer_.resize(kBufferSize);
      return;
    }
    if (!S_ISREG(target.st_mode)) throw Error("Could not create " + path_ + ": it is not a regular file");
    struct stat link {};
    if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char* resolved = ::realpath(path_.c_str(), nullptr);
      if (resolved != nullptr) {
        final_path_ = resolved;
        std::free(resolved);
      }
    }
  }
  temp_path_ = final_path_ + ".tmp-XXXXXX";
  fd_ = mkstemp(temp_path_.data());
  if (fd_ < 0) Fail("Could not create", errno);
  // mkstemp creates 0600: a replaced file keeps its own permissions, a new one gets those a plain
  // create would give it.
  if (replaces) {
    fchmod(fd_, target.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  buffer_.resize(kBufferSize);
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Fail(const char* what, int error_number) {
  const std::string reason = std::strerror(error_number);
  Discard();
  throw Error(std::string(what) + " " + path_ + ": " + reason);
}

void AtomicFile::Flush(std::size_t need) {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Could not write", errno);
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
  if (need > buffer_.size()) buffer_.resize(need);
}

void AtomicFile::Commit() {
  if (fd_ < 0) throw Error("Could not write " + path_ + ": the file is already closed");
  Flush(0);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int e = errno;
    fd_ = -1;
    if (!direct_) std::remove(temp_path_.c_str());
    temp_path_.clear();
    throw Error("Could not write " + path_ + ": " + std::strerror(e));
  }
  if (direct_) return;
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    const int e = errno;
    std::remove(temp_path_.c_str());
    temp_path_.clear();
    throw Error("Could not replace " + path_ + ": " + std::strerror(e));
  }
  temp_path_.clear();
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    std::remove(temp_path_.c_str());
    temp_path_.clear();
  }
  used_ = 0;
}

}  // namespace qbem
