#pragma once
// ParallelRanges: ParallelFor over runs of consecutive items, for passes over a grid whose items
// (columns) cost a few microseconds each: body(run, begin, end) gets [begin, end), the runs in order
// cover [first, last) once, and a run holds at least `min_run` items, so a small grid stays on
// the calling thread. ParallelRuns says how many runs a call makes, for a pass that keeps one result
// per run and combines them in order afterwards.

#include <algorithm>

#include "core/parallel_for.h"

namespace qbem {

inline int ParallelRuns(int first, int last, int min_run) {
  if (last <= first) return 0;
  const int items = last - first;
  return std::clamp(std::min(4 * HardwareThreads(), items / std::max(min_run, 1)), 1, items);
}

// body(run, begin, end) for run = 0 .. ParallelRuns(first, last, min_run) - 1.
template <typename Body>
void ParallelRanges(int first, int last, int min_run, const Body& body) {
  const int runs = ParallelRuns(first, last, min_run);
  const long long items = static_cast<long long>(last) - first;
  ParallelFor(0, runs, HardwareThreads(), [&](int run) {
    const int begin = first + static_cast<int>(items * run / runs);
    const int end = first + static_cast<int>(items * (run + 1) / runs);
    body(run, begin, end);
  });
}

}  // namespace qbem
