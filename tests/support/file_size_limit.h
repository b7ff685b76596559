#pragma once
// A file size limit for one scope.

#include <signal.h>
#include <sys/resource.h>

namespace qbem::testing {

// The file size limit makes the writes fail past a size, as a full disk does (EFBIG, with SIGXFSZ
// ignored), for the life of the guard: a test that leaves early leaves no limit behind.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }  // false when the system refused the limit

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
  bool set_ = false;
};

}  // namespace qbem::testing
