#pragma once
// Scenarios of another user: a forked child that drops to a given user and group (every
// supplementary group dropped, real, effective and saved IDs alike) and runs a scenario, as an
// unprivileged user would, though the tests run as root in CI. The child reports one line back.
// Only root can drop to another user; CanSwitchUsers() says whether this process can.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qbem::testing {

inline constexpr uid_t kNobody = 65534;     // the unprivileged user of the scenarios
inline constexpr uid_t kOtherUser = 65533;  // the user who plants links and files for them

inline bool CanSwitchUsers() {
  return ::geteuid() == 0;
}

struct ChildOutcome {
  int exit_code = -1;  // the scenario's return value; -1 when the child died of a signal
  std::string report;  // what it put into `report`
};

// `scenario(report)` runs in the child as `uid` (group `uid` too) and returns the exit code.
template <typename Scenario>
ChildOutcome RunAsUser(uid_t uid, Scenario scenario) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    int code = 125;
    std::string report;
    if (::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0) {
      try {
        code = scenario(report);
      } catch (...) {
        report = "the scenario threw";
        code = 124;
      }
    } else {
      report = "could not become user " + std::to_string(uid);
    }
    (void)!::write(pipe_fds[1], report.data(), report.size());
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  ChildOutcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) outcome.report.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace qbem::testing
