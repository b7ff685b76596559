#pragma once
// ParallelFor: runs body(k) for every k in [first, last) on a few threads of our own, the
// calling thread among them. Items are handed out one at a time from a shared counter, so items of
// uneven cost (columns of the visibility table, where hidden points stop early) balance out.
// Every item runs exactly once; which thread runs it is not fixed, so a body must write only what
// belongs to its own item. The body must not throw. When the system refuses a further thread,
// the threads already running and the calling thread finish the work.

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace qbem {

// The thread count that "all cores" means here (at least 1).
inline int HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

template <typename Body>
void ParallelFor(int first, int last, int threads, const Body& body) {
  if (last <= first) return;
  threads = std::clamp(threads, 1, last - first);
  if (threads == 1) {
    for (int k = first; k < last; ++k) body(k);
    return;
  }
  std::atomic<int> next{first};
  const auto work = [&] {
    for (int k = next.fetch_add(1, std::memory_order_relaxed); k < last;
         k = next.fetch_add(1, std::memory_order_relaxed)) {
      body(k);
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  try {
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers than asked for: the ones running and this thread share the rest.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace qbem
