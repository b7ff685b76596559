#pragma once
// What a file that should be a regular one is instead, in the words of the messages that refuse
// it: "it is a folder", "it is a FIFO", "it is a device" or "it is not a regular file"; empty for
// a regular file. The stat is the caller's, taken as its check needs (through a descriptor, or of
// the name without following a link).

#include <sys/stat.h>

#include <string>

namespace qbem {

inline std::string NotRegularFile(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return {};
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (S_ISFIFO(info.st_mode)) return "it is a FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "it is a device";
  return "it is not a regular file";
}

}  // namespace qbem
