#pragma once
// Reading the start of a file whose length nobody vouches for: at most `limit` bytes, so a huge or
// endless file costs a bounded buffer and a bounded time.

#include <string>

namespace qbem {

struct FilePrefix {
  std::string bytes;       // the first bytes of the file, at most the limit
  bool truncated = false;  // the file holds more than that
};

// Throws Error with the reason alone ("No such file or directory", "it is a folder"); the caller
// names the file and the command.
FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit);

}  // namespace qbem
