#pragma once
// StemLock: an advisory lock on an output stem, held for the whole of an export, so that two runs
// on one stem (two batch runs, or the viewer and a batch) never leave an XY data file beside the
// other run's parameter file. A second run waits a short while for the first to finish, then
// fails with a message naming the stem.
//
// The lock is an flock() on a small file in the temporary folder ($TMPDIR, else /tmp) whose name
// comes from the stem's folder (device and inode, so every spelling of the folder meets the same
// lock) and the stem's last component. The holder removes that file when it lets go; one that a
// killed run left behind holds no lock and is taken over by the next run. Runs that cannot make
// the lock file (no temporary folder) go on without the lock.

#include <chrono>
#include <string>

namespace qbem {

class StemLock {
 public:
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  // Throws Error naming the stem when another run still holds it after `wait`.
  explicit StemLock(const std::string& stem, std::chrono::milliseconds wait = kDefaultWait);
  ~StemLock();
  StemLock(const StemLock&) = delete;
  StemLock& operator=(const StemLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string lock_path_;
};

}  // namespace qbem
