#pragma once
// Reading files: the one read loop (short and interrupted reads go on), and the start of a file
// whose length nobody vouches for: at most `limit` bytes, so a huge or endless file costs a
// bounded buffer and a bounded time.

#include <cstddef>
#include <string>

namespace qbem {

struct FilePrefix {
  std::string bytes;       // the first bytes of the file, at most the limit
  bool truncated = false;  // the file holds more than that
};

// Reads from the open file `fd` into [out, out + size) until it is full or the file ends; returns
// the bytes read. Throws Error with the reason alone (strerror) when a read fails.
std::size_t ReadUpTo(int fd, char* out, std::size_t size);

// Throws Error with the reason alone ("No such file or directory", "it is a folder"); the caller
// names the file and the command.
FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit);

}  // namespace qbem
