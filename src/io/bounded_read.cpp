#include "io/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/error.h"

namespace qbem {

FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) {
  if (path.empty()) throw Error("no file name is given");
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
  while (used < prefix.bytes.size()) {
    const ssize_t n = ::read(fd, prefix.bytes.data() + used, prefix.bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      throw Error(std::strerror(e));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  prefix.truncated = used > limit;
  prefix.bytes.resize(prefix.truncated ? limit : used);
  return prefix;
}

}  // namespace qbem
