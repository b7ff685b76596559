/*
 * Fills a caller's buffer from a descriptor, and builds on that to fetch the start of a file by
 * path: open it, check it through the descriptor, read up to one byte past the limit, then trim.
 */
#include "io/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/error.h"

namespace qbem {

std::size_t ReadUpTo(int fd, char* out, std::size_t size) {
  std::size_t used = 0;
  while (used < size) {
    const ssize_t n = ::read(fd, out + used, size - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(std::strerror(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  return used;
}

FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) {
  if (path.empty()) throw Error("no file name is given");
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat can refuse
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Error(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(fd);
    throw Error(folder ? "it is a folder, not a file" : "it is not a plain file");
  }
  FilePrefix prefix;
  prefix.bytes.resize(limit + 1);  // one byte more tells whether the file goes on
  std::size_t used = 0;
  try {
    used = ReadUpTo(fd, prefix.bytes.data(), prefix.bytes.size());
  } catch (const Error&) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  // With a limit of 4, a 4-byte file gives used = 4 and counts as whole; a longer one gives 5, and
  // the extra byte is dropped.
  prefix.truncated = used > limit;
  prefix.bytes.resize(prefix.truncated ? limit : used);
  return prefix;
}

}  // namespace qbem
