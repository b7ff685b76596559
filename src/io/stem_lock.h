#pragma once
// StemLock: an advisory lock on an output stem, held for the whole of an export, so that two runs
// on one stem (two batch runs, or the viewer and a batch) never leave an XY data file beside the
// other run's parameter file.
//
// The lock is an flock() on a small file beside the outputs: ".te11ex.lock" for the stem
// "te11ex" (a stem too long for that name gets its first 200 bytes and a hash of the whole). It is
// reached as every file the system writes (io/path_walk.h), so the folder's own permissions decide
// who may take it, and every spelling of the folder, from any session whatever its temporary
// folder, meets the same lock. It is made readable by its owner alone, so no other user can hold
// it, opened with O_NOFOLLOW | O_NONBLOCK, and never has its permissions changed: a link, a folder, a FIFO, a
// device or a file with other names (hard links) at its place is refused at once, and nothing there can make
// a run hang or turn a run against another file. A lock that cannot be taken is an error naming the lock
// file; the run never goes on without it. A second run waits at most `wait` (5 s) for a lock another process
// holds, then fails naming the stem and, where the system tells, the holder's process and user.
//
// The holder removes the file when it lets go, and on SIGINT, SIGTERM, SIGHUP and SIGQUIT (see
// RemoveOnSignal). One that a killed run left behind holds no lock and is taken over by the next
// run.

#include <chrono>
#include <string>

namespace qbem {

class StemLock {
 public:
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  // Throws Error naming the stem when another run still holds it after `wait`, and naming the lock
  // file when it cannot be taken at all.
  explicit StemLock(const std::string& stem, std::chrono::milliseconds wait = kDefaultWait);
  ~StemLock();
  StemLock(const StemLock&) = delete;
  StemLock& operator=(const StemLock&) = delete;

  bool held() const { return fd_ >= 0; }

  // The lock file's name beside the outputs of `stem` (a name, no folder).
  static std::string LockNameOf(const std::string& stem);

 private:
  int fd_ = -1;
  int dir_fd_ = -1;  // the stem's folder
  std::string name_;
  int signal_slot_ = -1;
};

}  // namespace qbem
