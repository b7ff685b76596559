#pragma once
// Helpers of the reliability tests: the message check, the message of a failure, a file size
// limit, named temporaries. The scratch folder whose whole contents can be
// taken as a snapshot is support/test_files.h's ScratchFolder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>

#include "core/error.h"
#include "io/atomic_file.h"
#include "support/messages.h"

namespace qbem::testing {

// The message of the Error that `run` throws, or "(no error)".
inline std::string FailureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// The file size limit makes the writes fail past a size, as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

// Temporaries with names for the life of the guard, where the file system would give unnamed ones.
class NamedTemporaries {
 public:
  NamedTemporaries() { AllowUnnamedTemporaries(false); }
  ~NamedTemporaries() { AllowUnnamedTemporaries(true); }
  NamedTemporaries(const NamedTemporaries&) = delete;
  NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

}  // namespace qbem::testing
