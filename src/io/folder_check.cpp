/*
 * Tries the folder by having mkstemp create a uniquely named hidden file in it, then unlinks that
 * file; a failed creation gives the errno text.
 */
#include "io/folder_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qbem {

std::string FolderRefusal(const std::string& folder) {
  std::string probe = (folder.empty() ? std::string(".") : folder) + "/.qbem-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

}  // namespace qbem
