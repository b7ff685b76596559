#include "io/stem_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/error.h"

namespace qbem {

namespace {

constexpr std::chrono::milliseconds kPoll{20};

std::string LockPathOf(const std::string& stem) {
  const std::size_t slash = stem.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : stem.substr(0, slash);
  const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return {};
  uint64_t hash = 1469598103934665603u;  // FNV-1a of the stem's last component
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211u;
  const char* tmp = std::getenv("TMPDIR");
  const std::string tmp_folder = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  char tail[96];
  std::snprintf(tail, sizeof tail, "/qbem-lock-%llx-%llx-%016llx",
                static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                static_cast<unsigned long long>(hash));
  return tmp_folder + tail;
}

bool SameFile(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

StemLock::StemLock(const std::string& stem, std::chrono::milliseconds wait) {
  lock_path_ = LockPathOf(stem);
  if (lock_path_.empty()) return;  // no folder: creating the first file will say so
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    int fd = ::open(lock_path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      lock_path_.clear();
      return;
    }
    ::fchmod(fd, 0644);  // another user's run must be able to open it too
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        lock_path_.clear();
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        throw Error("Could not write the files of the output file name " + stem +
                    ": another run is writing them; try again when it has finished");
      }
      std::this_thread::sleep_for(kPoll);
    }
    // The holder before us may have removed the file after we opened it: then the lock we got
    // is on a file nobody else will look at, and we start again with the file under the name.
    if (SameFile(fd, lock_path_)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

StemLock::~StemLock() {
  if (fd_ < 0) return;
  ::unlink(lock_path_.c_str());  // while still held, so a waiter that gets it sees it is stale
  ::close(fd_);
}

}  // namespace qbem
