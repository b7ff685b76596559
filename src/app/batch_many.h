#pragma once
// qbem-batch over many inputs: each input is a run of its own in a child process of this very
// program with the same options, `jobs` of them at a time. A child is the one-input run as it
// stands, so each run's files are committed exactly as a single run commits them, and a run
// that fails or crashes takes no other run with it.
//
// stdout lists every file the runs wrote, whole lines as the children print them. stderr gets,
// when it is a terminal, one progress line kept up to date (inputs done of all, the input started
// last, the time elapsed and an estimate of the time left) and, at the end, one line per input
// that failed with its reason; a run's notices come out when it is done. Exit code 0 when every
// input ran, 1 when any failed.

#include <string>
#include <string_view>
#include <vector>

namespace qbem::batch {

// The options of one child: argv without the inputs and without --jobs (and its value).
std::vector<std::string> SharedArguments(int argc, const char* const* argv);

// As many runs at once as the cores allow and the memory the system has left holds, from an
// estimate of each input's peak; at least 1, at most one per input.
int DefaultJobs(const std::vector<std::string>& inputs);

// One line, whatever the text holds: a line break becomes a blank, and any other control character
// (a parameter file may put them into a path) is shown escaped, so none reaches the terminal raw.
std::string OneLine(std::string_view text);

// Runs every input; `self` is this program's executable. Returns the exit code.
int RunMany(const std::string& self, const std::vector<std::string>& inputs,
            const std::vector<std::string>& shared, int jobs);

}  // namespace qbem::batch
