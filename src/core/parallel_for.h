#pragma once
// ParallelFor: runs body(k) for every k in [first, last) on up to `threads` threads, the calling
// thread among them and the others kept ones (core/kept_threads.h). Items are handed out one at
// a time from a shared counter, so items of uneven cost (columns of the visibility table, where
// hidden points stop early) balance out. Every item runs once; which thread runs it is not
// fixed, so a body must write only what belongs to its own item. A call from inside a body, or
// beside another call, gets only the cores the others leave, down to the calling thread alone.
//
// What a body throws stops the handing out of items; the first exception is rethrown to the
// caller once every thread has left the body.

#include <algorithm>
#include <atomic>

#include "core/kept_threads.h"

namespace qbem {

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
      try {
        body(k);
      } catch (...) {
        next.store(last, std::memory_order_relaxed);
        throw;
      }
    }
  };
  KeptThreads::Shared().RunTogether(threads - 1, work);
}

}  // namespace qbem
