#pragma once
// Runs the built qbem-batch as a user would from a shell, in a chosen working folder, and keeps
// what it printed. Only where the build defines QBEM_BATCH_EXE.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_files.h"

#ifdef QBEM_BATCH_EXE

namespace qbem::testing {

struct BatchRun {
  int exit_code;
  std::string err;
  std::string out;
};

// `args` go to the shell as they stand (quote paths with blanks yourself); so does `before`, a
// command of the same shell before the run ("ulimit -v 200000 &&").
inline BatchRun RunBatchIn(const std::filesystem::path& folder, const std::string& args,
                           const std::string& before = "") {
  const std::filesystem::path capture =
      std::filesystem::temp_directory_path() /
      ("qbem_batch_" + std::to_string(::getpid()) + "_" + std::to_string(std::rand()));
  const std::string err_file = capture.string() + ".err", out_file = capture.string() + ".out";
  const std::string command = "cd '" + folder.string() + "' && " + before + " '" QBEM_BATCH_EXE "' " + args +
                              " 2> '" + err_file + "' > '" + out_file + "'";
  const int status = std::system(command.c_str());
  BatchRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(err_file), ReadAll(out_file)};
  std::filesystem::remove(err_file);
  std::filesystem::remove(out_file);
  return run;
}

}  // namespace qbem::testing

#endif  // QBEM_BATCH_EXE
