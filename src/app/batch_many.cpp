// The many-inputs driver of qbem-batch (batch_many.h).
//
// Children. Each is started with posix_spawn with its stdout and stderr on pipes of our own; one
// poll loop reads every pipe, so no child ever blocks on a full pipe while another is waited for.
// stdout is passed on in whole lines only, so the lines of two runs never interleave within a
// line. stderr is kept per child: a run that succeeds has its notices passed on when it ends, a
// run that fails gives its last line as the reason in the list at the end.
//
// Progress. Drawn only when stderr is a terminal: "\r" and erase-line, then the line, redrawn at
// each event and at least twice a second; erased before anything else goes to stderr and at the
// end, so the terminal keeps only the real messages.

#include "app/batch_many.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "app/batch_options.h"
#include "core/controls.h"
#include "fielddata/field_reader.h"
#include "fielddata/memory_check.h"
#include "mainwindow/data_io.h"

extern char** environ;

namespace qbem::batch {
namespace {

using Clock = std::chrono::steady_clock;

// What a run needs beyond its grids: the program, its libraries and the painter's buffers.
constexpr std::uint64_t kProcessBase = 64ull << 20;

struct Child {
  std::size_t input = 0;  // index into the inputs
  pid_t pid = -1;
  int out = -1, err = -1;  // read ends, -1 once at their end
  std::string out_line;    // stdout not yet ended by a line break
  std::string err_text;
  bool exited = false;
  int status = 0;
};

struct Failure {
  std::size_t input;
  std::string reason;
};

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ClockText(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

// The child's reason: its last line, without the program's name before it.
std::string Reason(const Child& child) {
  std::string_view text = child.err_text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  const std::size_t line = text.find_last_of('\n');
  if (line != std::string_view::npos) text.remove_prefix(line + 1);
  constexpr std::string_view kPrefix = "qbem-batch: ";
  if (text.starts_with(kPrefix)) text.remove_prefix(kPrefix.size());
  if (WIFSIGNALED(child.status))
    return "the run ended on signal " + std::to_string(WTERMSIG(child.status)) + " (" +
           strsignal(WTERMSIG(child.status)) + ")" + (text.empty() ? "" : ": " + std::string(text));
  if (text.empty()) return "the run failed with exit code " + std::to_string(WEXITSTATUS(child.status));
  return std::string(text);
}

class Driver {
 public:
  Driver(const std::string& self, const std::vector<std::string>& inputs,
         const std::vector<std::string>& shared, int jobs)
      : self_(self),
        inputs_(inputs),
        shared_(shared),
        jobs_(std::max(jobs, 1)),
        progress_(::isatty(2) == 1) {}

  int Run() {
    start_ = Clock::now();
    std::size_t next = 0;
    while (next < inputs_.size() || !children_.empty()) {
      while (next < inputs_.size() && children_.size() < static_cast<std::size_t>(jobs_)) Start(next++);
      Wait();
      Reap();
      DrawProgress();
    }
    EraseProgress();
    for (const Failure& f : failures_) {
      WriteAll(2, "qbem-batch: " + OneLine(inputs_[f.input]) + ": " + OneLine(f.reason) + "\n");
    }
    return failures_.empty() ? 0 : 1;
  }

 private:
  void Start(std::size_t input) {
    Child child;
    child.input = input;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
      failures_.push_back({input, std::string("no pipe for the run: ") + std::strerror(errno)});
      ++done_;
      return;
    }
    std::vector<std::string> words = {self_};
    words.insert(words.end(), shared_.begin(), shared_.end());
    // "--" is not an option of ours, so an input that starts with "-" goes as "./-x".
    const std::string& name = inputs_[input];
    words.push_back(name.starts_with("-") ? "./" + name : name);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const int spawned = posix_spawn(&child.pid, self_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
      ::close(out[0]);
      ::close(err[0]);
      failures_.push_back({input, "the run could not be started: " + std::string(std::strerror(spawned))});
      ++done_;
      return;
    }
    child.out = out[0];
    child.err = err[0];
    last_started_ = input;
    children_.push_back(std::move(child));
  }

  // Reads whatever the pipes hold, waiting at most half a second for something to come.
  void Wait() {
    std::vector<pollfd> fds;
    std::vector<std::pair<Child*, bool>> owners;  // (child, is stdout)
    for (Child& c : children_) {
      if (c.out >= 0) {
        fds.push_back({c.out, POLLIN, 0});
        owners.emplace_back(&c, true);
      }
      if (c.err >= 0) {
        fds.push_back({c.err, POLLIN, 0});
        owners.emplace_back(&c, false);
      }
    }
    if (fds.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // only exits are left to see
      return;
    }
    if (::poll(fds.data(), fds.size(), 500) <= 0) return;
    char buffer[1 << 16];
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Child& c = *owners[k].first;
      const bool is_out = owners[k].second;
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[k].fd);
        (is_out ? c.out : c.err) = -1;
        if (is_out && !c.out_line.empty()) PassOn(c.out_line + "\n"), c.out_line.clear();
        continue;
      }
      if (!is_out) {
        c.err_text.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      c.out_line.append(buffer, static_cast<std::size_t>(n));
      const std::size_t end = c.out_line.find_last_of('\n');
      if (end != std::string::npos) {
        PassOn(c.out_line.substr(0, end + 1));
        c.out_line.erase(0, end + 1);
      }
    }
  }

  void PassOn(const std::string& lines) { WriteAll(1, lines); }

  void Reap() {
    for (Child& c : children_) {
      if (c.exited) continue;
      const pid_t ended = ::waitpid(c.pid, &c.status, WNOHANG);
      if (ended == c.pid) c.exited = true;
    }
    // A child is done when it has exited and both its pipes have ended.
    for (auto it = children_.begin(); it != children_.end();) {
      if (!it->exited || it->out >= 0 || it->err >= 0) {
        ++it;
        continue;
      }
      ++done_;
      if (WIFEXITED(it->status) && WEXITSTATUS(it->status) == 0) {
        if (!it->err_text.empty()) {
          EraseProgress();
          WriteAll(2, it->err_text);
        }
      } else {
        failures_.push_back({it->input, Reason(*it)});
      }
      it = children_.erase(it);
    }
  }

  void DrawProgress() {
    if (!progress_) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string line =
        "\r\x1b[Kqbem-batch: " + std::to_string(done_) + " of " + std::to_string(inputs_.size()) + " done";
    if (done_ < inputs_.size()) line += ", " + OneLine(inputs_[last_started_]);
    line += ", " + ClockText(elapsed) + " elapsed";
    if (done_ > 0 && done_ < inputs_.size()) {
      const double left = elapsed / static_cast<double>(done_) * static_cast<double>(inputs_.size() - done_);
      line += ", about " + ClockText(left) + " left";
    }
    WriteAll(2, line);
    drawn_ = true;
  }

  void EraseProgress() {
    if (!drawn_) return;
    WriteAll(2, "\r\x1b[K");
    drawn_ = false;
  }

  const std::string& self_;
  const std::vector<std::string>& inputs_;
  const std::vector<std::string>& shared_;
  const int jobs_;
  const bool progress_;
  Clock::time_point start_;
  std::vector<Child> children_;
  std::vector<Failure> failures_;
  std::size_t done_ = 0, last_started_ = 0;
  bool drawn_ = false;
};

}  // namespace

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') {
      out += ' ';
    } else if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> SharedArguments(int argc, const char* const* argv) {
  std::vector<std::string> shared;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (!word.starts_with("-") || word == "-") continue;  // an input
    const std::string_view name = word.substr(0, word.find('='));
    const Option* option = nullptr;
    for (const Option& o : OptionTable()) {
      if (o.name == name) option = &o;
    }
    const bool takes_next =
        option != nullptr && !option->argument.empty() && word.find('=') == std::string_view::npos;
    if (name == "--jobs") {
      if (takes_next) ++k;
      continue;
    }
    shared.emplace_back(word);
    if (takes_next && k + 1 < argc) shared.emplace_back(argv[++k]);
  }
  return shared;
}

int DefaultJobs(const std::vector<std::string>& inputs) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int jobs = std::min<int>(cores, static_cast<int>(std::max<std::size_t>(inputs.size(), 1)));
  // The largest input's peak, as the run's own memory check would reckon it with the start-up
  // values; a parameter file's field is not looked into, its own run checks it.
  std::uint64_t need = 0;
  const Controls controls;
  for (const std::string& input : inputs) {
    if (IsParameterFileName(input)) continue;
    struct stat info {};
    const std::string file = ParseFieldInput(input).file;
    if (::stat(file.c_str(), &info) != 0) continue;
    double side = 0;
    try {
      side = ReadFieldSide(input);
    } catch (const std::exception&) {
      continue;  // the run says what is wrong
    }
    if (!(side >= 1 && side <= 32767)) continue;
    need = std::max(need, RunMemoryNeed(static_cast<std::uint64_t>(info.st_size), static_cast<int>(side), 1,
                                        1, controls));
  }
  if (const std::optional<std::uint64_t> room = AvailableMemory()) {
    const std::uint64_t fit = *room / (need + kProcessBase);
    jobs = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(jobs), std::max<std::uint64_t>(fit, 1)));
  }
  return std::max(jobs, 1);
}

int RunMany(const std::string& self, const std::vector<std::string>& inputs,
            const std::vector<std::string>& shared, int jobs) {
  // A run's pipe that closes while we write to it must not end this process.
  ::signal(SIGPIPE, SIG_IGN);
  return Driver(self, inputs, shared, jobs).Run();
}

}  // namespace qbem::batch
