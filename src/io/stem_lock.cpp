#include "io/stem_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "core/error.h"
#include "io/atomic_file.h"
#include "io/file_kind.h"
#include "io/path_walk.h"

namespace qbem {

namespace {

constexpr std::chrono::milliseconds kPoll{20};
constexpr std::size_t kKeptStemBytes = 200;  // of a stem too long for ".STEM.lock"

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Who holds an flock on the file `held` (its device and inode), from the kernel's table of
// locks: "process 1234 of user alice", or empty when the table does not tell.
std::string HolderOf(const struct stat& held) {
  std::ifstream locks("/proc/locks");
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(held.st_dev), minor(held.st_dev),
                static_cast<unsigned long long>(held.st_ino));
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos) continue;  // a waiter, not the holder
    std::istringstream fields(line);
    std::string id, kind, advisory, mode, pid, file;
    if (!(fields >> id >> kind >> advisory >> mode >> pid >> file) || kind != "FLOCK" || file != wanted)
      continue;
    std::string holder = "process " + pid;
    struct stat process {};
    if (::stat(("/proc/" + pid).c_str(), &process) == 0) {
      struct passwd entry {};
      struct passwd* found = nullptr;
      char buffer[1024];
      if (::getpwuid_r(process.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        holder += std::string(" of user ") + found->pw_name;
      } else {
        holder += " of user ID " + std::to_string(process.st_uid);
      }
    }
    return holder;
  }
  return {};
}

// What stands at the lock's place when it is not a plain file of one name, or empty.
std::string WrongKind(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (std::string kind = NotRegularFile(info); !kind.empty()) return kind;
  if (info.st_nlink > 1) return "it has other names (hard links)";
  return {};
}

}  // namespace

std::string StemLock::LockNameOf(const std::string& stem) {
  const std::string name = NameOf(stem);
  if (name.size() + 6 <= NAME_MAX) return "." + name + ".lock";
  uint64_t hash = 1469598103934665603u;  // FNV-1a of the whole name
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211u;
  char tail[32];
  std::snprintf(tail, sizeof tail, "-%016llx.lock", static_cast<unsigned long long>(hash));
  return "." + name.substr(0, kKeptStemBytes) + tail;
}

StemLock::StemLock(const std::string& stem, std::chrono::milliseconds wait) {
  name_ = LockNameOf(stem);
  const std::string lock_path = FolderOf(stem) + "/" + name_;
  const auto refuse = [&](const std::string& reason) {
    if (dir_fd_ >= 0) ::close(std::exchange(dir_fd_, -1));
    throw Error("Could not take the lock " + lock_path + " on the output file name " + stem + ": " + reason);
  };
  WalkedPath walked;
  if (const int e = WalkToFile(lock_path, walked, /*follow_last=*/false); e != 0) {
    // No folder there: no file of the run can be written either, and the first one says why.
    if (walked.refused_link.empty() && (e == ENOENT || e == ENOTDIR)) return;
    refuse(walked.refused_link.empty() ? std::strerror(e) : RefusedLinkReason(walked));
  }
  dir_fd_ = walked.folder_fd;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    // What is there is looked at before it is opened, and again through the open descriptor.
    struct stat there {};
    if (::fstatat(dir_fd_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
      if (const std::string wrong = WrongKind(there); !wrong.empty()) refuse(wrong);
    }
    // Readable by its owner alone: no other user can open it, so none can hold it against us.
    const int fd = ::openat(dir_fd_, name_.c_str(),
                            O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) refuse(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
      const int e = errno;
      ::close(fd);
      refuse(std::strerror(e));
    }
    if (const std::string wrong = WrongKind(opened); !wrong.empty()) {
      ::close(fd);
      refuse(wrong);
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        const int e = errno;
        ::close(fd);
        refuse(std::strerror(e));
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        const std::string holder = HolderOf(opened);
        ::close(fd);
        ::close(std::exchange(dir_fd_, -1));
        throw Error("Could not write the files of the output file name " + stem +
                    ": another run is writing them" + (holder.empty() ? std::string() : " (" + holder + ")") +
                    "; try again when it has finished");
      }
      std::this_thread::sleep_for(kPoll);
    }
    // The holder before us may have removed the file after we opened it: then the lock we got
    // is on a file nobody else will look at, and we start again with the file under the name.
    struct stat named {};
    if (::fstatat(dir_fd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      fd_ = fd;
      signal_slot_ = RemoveOnSignal(dir_fd_, name_);
      return;
    }
    ::close(fd);
  }
}

StemLock::~StemLock() {
  if (fd_ >= 0) {
    ForgetOnSignal(signal_slot_);
    ::unlinkat(dir_fd_, name_.c_str(), 0);  // while still held, so a waiter that gets it sees it is stale
    ::close(fd_);
  }
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

}  // namespace qbem
