#include "io/atomic_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/error.h"
#include "core/kept_threads.h"
#include "io/path_walk.h"

namespace qbem {

namespace {
// A file starts with a small buffer, so the small files (parameter files, scripts) cost little;
// one that outgrows it gets the large one, which keeps the system calls few.
constexpr std::size_t kFirstBufferSize = 1 << 16;
constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kReserveFrom = std::size_t{4} << 20;      // a file this big starts setting space aside
constexpr std::size_t kReserveStepMax = std::size_t{64} << 20;  // the most set aside at once
constexpr off_t kBigOldFile = off_t{8} << 20;                   // an old file whose freeing is worth a thread

bool UnlimitedFileSize() {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

std::atomic<bool> unnamed_allowed{true};

// ---- named temporaries removed on the catchable signals ------------------------------------------
//
// The handler may run at any moment on any thread, so it only reads a fixed table: a slot holds
// the open folder and the temporary's name while dir_fd >= 0 (-2 while its name is being filled).

struct TempSlot {
  std::atomic<int> dir_fd{-1};
  char name[NAME_MAX + 1] = {};  // a temporary's short name, or a lock file's
};
constexpr int kSlots = 64;
TempSlot temp_slots[kSlots];
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};

extern "C" void RemoveTemporariesAndDie(int signal_number) {
  const int saved = errno;
  for (TempSlot& slot : temp_slots) {
    const int dir_fd = slot.dir_fd.load();
    if (dir_fd >= 0) ::unlinkat(dir_fd, slot.name, 0);
  }
  errno = saved;
  // SA_RESETHAND put the default action back; the signal is delivered again when this returns.
  ::raise(signal_number);
}

// Only where the program left the default action: a handler of its own, or an ignored signal
// (nohup), is kept.
void InstallSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal_number : kCleanedSignals) {
      struct sigaction old {};
      if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
          (old.sa_flags & SA_SIGINFO) != 0) {
        continue;
      }
      struct sigaction action {};
      action.sa_handler = RemoveTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      ::sigaction(signal_number, &action, nullptr);
    }
  });
}

// Holds off the cleaned signals while a temporary's name and its slot change together, so the
// handler never meets a file on the disk that the table does not name.
class SignalsHeld {
 public:
  SignalsHeld() {
    InstallSignalHandlers();
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kCleanedSignals) sigaddset(&set, signal_number);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

int RegisterTemporary(int dir_fd, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int k = 0; k < kSlots; ++k) {
    int expected = -1;
    if (temp_slots[k].dir_fd.compare_exchange_strong(expected, -2)) {
      std::memcpy(temp_slots[k].name, name.c_str(), name.size() + 1);
      temp_slots[k].dir_fd.store(dir_fd);
      return k;
    }
  }
  return -1;  // more temporaries at once than slots: this one is not removed on a signal
}

void UnregisterTemporary(int& slot) {
  if (slot >= 0) temp_slots[slot].dir_fd.store(-1);
  slot = -1;
}

// ".qb" and six letters or digits.
std::string ShortTemporaryName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    static std::atomic<unsigned> counter{0};
    unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + counter++ * 40503u;
    for (unsigned char& r : random) r = static_cast<unsigned char>(seed >>= 5);
  }
  std::string name = ".qb";
  for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

// ---- the target ----------------------------------------------------------------------------------

mode_t PlainCreateMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool IsReadOnly(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// An unnamed temporary needs a way to be linked: the file's own descriptor (with the right to
// read any file), or its entry under /proc.
bool CanLinkUnnamed() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

}  // namespace

int RemoveOnSignal(int dir_fd, const std::string& name) {
  SignalsHeld held;
  return RegisterTemporary(dir_fd, name);
}

void ForgetOnSignal(int slot) {
  UnregisterTemporary(slot);
}

void AllowUnnamedTemporaries(bool allow) {
  unnamed_allowed.store(allow);
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && IsReadOnly(info);
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) throw Error("No output file name: the output file name box is empty");
  struct stat old {};
  const bool replaces = OpenTarget(old);
  if (replaces) {
    if (S_ISDIR(old.st_mode)) throw Error("Could not create " + path_ + ": it is a folder");
    if (S_ISCHR(old.st_mode)) {
      fd_ = ::openat(dir_fd_, name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
      if (fd_ < 0) Fail("Could not open", errno);
      direct_ = true;
      buffer_.resize(kFirstBufferSize);
      return;
    }
    if (!S_ISREG(old.st_mode)) throw Error("Could not create " + path_ + ": it is not a regular file");
    if (IsReadOnly(old)) throw Error("Could not replace " + path_ + ": the file is read-only");
    // In a sticky folder only the file's owner, the folder's owner and root may rename over it:
    // told now, before any file of the run's group is put into place, not at its rename.
    struct stat folder {};
    if (::fstat(dir_fd_, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 &&
        old.st_uid != ::geteuid() && folder.st_uid != ::geteuid()) {
      Discard();
      throw Error("Could not replace " + path_ + ": it belongs to another user (user ID " +
                  std::to_string(old.st_uid) + ") in a sticky folder");
    }
  }

  if (unnamed_allowed.load() && CanLinkUnnamed()) {
    fd_ = ::openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail("Could not create", errno);
  }
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    const std::string name = ShortTemporaryName();
    SignalsHeld held;
    fd_ = ::openat(dir_fd_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      temp_ = name;
      temp_slot_ = RegisterTemporary(dir_fd_, temp_);
    } else if (errno != EEXIST) {
      Fail("Could not create", errno);
    }
  }
  if (fd_ < 0) Fail("Could not create", EEXIST);

  if (replaces) {
    const int old_fd = ::openat(dir_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    KeepAttributes(old_fd);
    // A big old file is held open until the new one has taken its name: freeing its blocks then
    // happens where that descriptor is closed, off the way of whoever waits for the rename.
    if (old_fd >= 0 && old.st_size >= kBigOldFile) {
      old_fd_ = old_fd;
    } else if (old_fd >= 0) {
      ::close(old_fd);
    }
    // Where that is not allowed the file becomes ours, as any replacing write by this user makes it.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      errno = 0;
    }
    ::fchmod(fd_, old.st_mode & 07777);
  } else {
    ::fchmod(fd_, PlainCreateMode());
  }
  reserves_ = UnlimitedFileSize();
  buffer_.resize(kFirstBufferSize);
}

AtomicFile::~AtomicFile() {
  Discard();
}

// Opens the folder of the file to be written and finds its name there, links followed by the
// rule for shared folders (io/path_walk.h). Returns whether a file is there, with its status in
// `old`; a dangling link names the file to create.
bool AtomicFile::OpenTarget(struct stat& old) {
  WalkedPath walked;
  if (const int e = WalkToFile(path_, walked); e != 0) {
    if (!walked.refused_link.empty())
      throw Error("Could not create " + path_ + ": " + RefusedLinkReason(walked));
    Fail("Could not create", e);
  }
  dir_fd_ = walked.folder_fd;
  name_ = walked.name;
  old = walked.info;
  return walked.exists;
}

// Extended attributes (ACLs, labels) of the old file, where this process may set them. The owner
// and the permissions follow in the constructor, the permissions last, since a change of owner
// clears the set-user-ID bit.
void AtomicFile::KeepAttributes(int old_fd) {
  if (old_fd < 0) return;
  const ssize_t size = ::flistxattr(old_fd, nullptr, 0);
  if (size > 0) {
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(old_fd, names.data(), names.size());
    std::vector<char> value;
    for (ssize_t at = 0; at < got;) {
      const char* name = names.data() + at;
      at += static_cast<ssize_t>(std::strlen(name)) + 1;
      const ssize_t length = ::fgetxattr(old_fd, name, nullptr, 0);
      if (length < 0) continue;
      value.resize(static_cast<std::size_t>(length) + 1);
      const ssize_t n = ::fgetxattr(old_fd, name, value.data(), value.size());
      if (n >= 0) ::fsetxattr(fd_, name, value.data(), static_cast<std::size_t>(n), 0);
    }
  }
}

void AtomicFile::Fail(const char* what, int error_number) {
  const std::string reason = std::strerror(error_number);
  Discard();
  throw Error(std::string(what) + " " + path_ + ": " + reason);
}

// A big file gets its disk space set aside in large steps ahead of the writing (beyond its end,
// which stays where the data ends): the system then has no space to find page by page as the data
// comes in, which makes the writing of a big file about half again as fast. Only a help: where
// the file system cannot, or the space is short, the writing goes on as before and says why it
// fails. Not under a file size limit, where space set aside could reach past the limit.
void AtomicFile::ReserveAhead(std::size_t end) {
  if (!reserves_ || direct_ || end <= reserved_ || end < kReserveFrom) return;
  const std::size_t step = std::clamp<std::size_t>(reserved_, kReserveFrom, kReserveStepMax);
  const std::size_t from = std::max(reserved_, written_.load(std::memory_order_relaxed));
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(end - from + step)) != 0) {
    reserves_ = false;
    return;
  }
  reserved_ = end + step;
}

void AtomicFile::WriteAll(const char* data, std::size_t size) {
  if (size == 0) return;
  iovec piece{const_cast<char*>(data), size};
  WriteAllGathered(&piece, 1, size);
}

void AtomicFile::WriteGathered(const std::string_view* pieces, std::size_t count) {
  if (used_ > 0) {
    WriteAll(buffer_.data(), used_);
    used_ = 0;
  }
  constexpr std::size_t kMaxPieces = 64;  // far below IOV_MAX
  iovec vectors[kMaxPieces];
  while (count > 0) {
    int n = 0;
    std::size_t size = 0;
    for (; count > 0 && n < static_cast<int>(kMaxPieces); ++pieces, --count) {
      if (pieces->empty()) continue;
      vectors[n].iov_base = const_cast<char*>(pieces->data());
      vectors[n].iov_len = pieces->size();
      size += pieces->size();
      ++n;
    }
    if (n > 0) WriteAllGathered(vectors, n, size);
  }
}

// writev may write less than asked (a signal, a full disk on the way to its error): what is left
// of the pieces goes again, from where it stopped.
void AtomicFile::WriteAllGathered(iovec* pieces, int count, std::size_t size) {
  ReserveAhead(written_.load(std::memory_order_relaxed) + size);
  while (count > 0) {
    const ssize_t n = ::writev(fd_, pieces, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Could not write", errno);
    }
    written_.fetch_add(static_cast<std::size_t>(n), std::memory_order_relaxed);
    auto done = static_cast<std::size_t>(n);
    while (count > 0 && done >= pieces->iov_len) {
      done -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + done;
      pieces->iov_len -= done;
    }
  }
}

void AtomicFile::Flush(std::size_t need) {
  WriteAll(buffer_.data(), used_);
  used_ = 0;
  if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
  if (need > buffer_.size()) buffer_.resize(need);
}

// A piece as big as half the large buffer goes to the system as it is, after what is buffered:
// copying it into the buffer first would only cost time.
void AtomicFile::WriteBeyondBuffer(std::string_view bytes) {
  if (bytes.size() >= kBufferSize / 2) {
    Flush(0);
    WriteAll(bytes.data(), bytes.size());
    return;
  }
  Flush(bytes.size());
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void AtomicFile::StartWriteback() {
  if (direct_ || fd_ < 0) return;
  const std::size_t end = written_.load(std::memory_order_relaxed);
  const std::size_t from = kicked_.exchange(end);
  // Only a hint: a file system without it still syncs everything in Finish.
  if (end > from)
    (void)::sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(end - from),
                            SYNC_FILE_RANGE_WRITE);
}

void AtomicFile::Finish() {
  if (finished_) return;
  if (fd_ < 0) throw Error("Could not write " + path_ + ": the file is already closed");
  Flush(0);
  // Space set aside beyond the end goes back.
  if (reserved_ > written_.load() && ::ftruncate(fd_, static_cast<off_t>(written_.load())) != 0) {
    Fail("Could not write", errno);
  }
  reserved_ = 0;
  // The data reaches the disk before the name does: a power cut after the rename must not leave
  // an empty or partial file under the target's name. A device has nothing to sync.
  if (!direct_ && ::fsync(fd_) != 0) Fail("Could not write", errno);
  finished_ = true;
}

void AtomicFile::Place() {
  if (!finished_) Finish();
  if (!direct_) PutIntoPlace();
  const int fd = fd_;
  fd_ = -1;
  const bool closed = ::close(fd) == 0;
  const int close_error = errno;
  // The new name reaches the disk only with the folder.
  const bool synced = direct_ || ::fsync(dir_fd_) == 0 || errno == EINVAL;
  const int sync_error = errno;
  Release();
  if (!closed) throw Error("Could not write " + path_ + ": " + std::strerror(close_error));
  if (!synced) throw Error("Could not write " + path_ + ": " + std::strerror(sync_error));
}

void AtomicFile::PutIntoPlace() {
  if (temp_.empty()) {
    // The unnamed file takes the target's name at once where there is no file yet; otherwise it
    // gets a short name and is renamed over the old file, which stays until that moment.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
    auto link_as = [&](const std::string& name) {
      if (::linkat(fd_, "", dir_fd_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
      if (errno != ENOENT && errno != EPERM) return false;
      return ::linkat(AT_FDCWD, proc.c_str(), dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (link_as(name_)) return;
    if (errno != EEXIST) Fail("Could not replace", errno);
    for (int attempt = 0; temp_.empty(); ++attempt) {
      const std::string name = ShortTemporaryName();
      SignalsHeld held;
      temp_slot_ = RegisterTemporary(dir_fd_, name);
      if (link_as(name)) {
        temp_ = name;
      } else {
        const int e = errno;
        UnregisterTemporary(temp_slot_);
        if (e != EEXIST || attempt >= 100) Fail("Could not replace", e);
      }
    }
  }
  SignalsHeld held;
  if (::renameat(dir_fd_, temp_.c_str(), dir_fd_, name_.c_str()) != 0) Fail("Could not replace", errno);
  ReleaseOldFile();
  UnregisterTemporary(temp_slot_);
  temp_.clear();
}

// The replaced file's last reference: its blocks are freed on a kept thread (tens of
// milliseconds for a file of some hundred megabytes), or here when no thread can be had.
void AtomicFile::ReleaseOldFile() {
  if (old_fd_ < 0) return;
  const int fd = std::exchange(old_fd_, -1);
  try {
    KeptThreads::Shared().Start([fd] { ::close(fd); }).Detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

void AtomicFile::Release() {
  if (old_fd_ >= 0) ::close(std::exchange(old_fd_, -1));
  UnregisterTemporary(temp_slot_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
}

void AtomicFile::Discard() {
  SignalsHeld held;
  if (!temp_.empty() && dir_fd_ >= 0) ::unlinkat(dir_fd_, temp_.c_str(), 0);
  temp_.clear();
  Release();
  used_ = 0;
}

void CommitTogether(const std::vector<AtomicFile*>& files) {
  try {
    for (AtomicFile* file : files) file->Finish();
    for (AtomicFile* file : files) file->Place();
  } catch (...) {
    for (AtomicFile* file : files) file->Discard();
    throw;
  }
}

}  // namespace qbem
