/*
 * Maps files read-only and keeps reads going when a mapped file shrinks. MapWholeFile makes the
 * mapping, and the MappedFile constructor enters its address range in a process-wide table through
 * GuardMapping. When a touch raises SIGBUS, OnSigbus looks the address up there and puts zero
 * pages in place. Moves hand slot and mapping on together, so one object at a time releases them.
 */
#include "io/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace qbem {

namespace {

// The mappings in use, as [begin, end) address ranges; a free slot has begin 0. The handler only
// reads them, with atomics, as a signal handler may.
constexpr int kMappingSlots = 16;
std::atomic<std::uintptr_t> g_mapping_begin[kMappingSlots];
std::atomic<std::uintptr_t> g_mapping_end[kMappingSlots];
struct sigaction g_previous_sigbus {};

void OnSigbus(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (int k = 0; k < kMappingSlots; ++k) {
    const std::uintptr_t begin = g_mapping_begin[k].load(), end = g_mapping_end[k].load();
    if (begin == 0 || at < begin || at >= end) continue;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages a fault at 10000 gives from = 8192. MAP_FIXED swaps the pages from
    // there to the mapping's end, and returning runs the faulting read again, which now finds
    // zeros.
    const std::uintptr_t from = at / page * page;
    if (::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
               -1, 0) != MAP_FAILED) {
      return;
    }
  }
  // The fault was not answered above, so the handler installed before gets it. Failing one, the
  // default action is restored and the signal raised again; SIGBUS is blocked while this handler
  // runs, so it takes effect on return.
  if (g_previous_sigbus.sa_flags & SA_SIGINFO) {
    if (g_previous_sigbus.sa_sigaction) return g_previous_sigbus.sa_sigaction(signal, info, context);
  } else if (g_previous_sigbus.sa_handler != SIG_DFL && g_previous_sigbus.sa_handler != SIG_IGN) {
    return g_previous_sigbus.sa_handler(signal);
  }
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

int GuardMapping(const void* mapping, std::size_t size) {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnSigbus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &g_previous_sigbus) == 0;
  }();
  if (!installed) return -1;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapping);
  for (int k = 0; k < kMappingSlots; ++k) {
    std::uintptr_t free = 0;
    // Between this claim and the store of the end, end is still 0, so the handler matches nothing
    // in the slot.
    if (g_mapping_begin[k].compare_exchange_strong(free, begin)) {
      g_mapping_end[k].store(begin + size);
      return k;
    }
  }
  return -1;  // more files mapped at once than slots: this one goes unguarded
}

void ReleaseGuard(int slot) {
  if (slot < 0) return;
  // The end goes first: once begin is 0 another thread may claim the slot, and a late clearing
  // would wipe out its end.
  g_mapping_end[slot].store(0);
  g_mapping_begin[slot].store(0);
}

}  // namespace

MappedFile::MappedFile(const void* mapping, std::size_t size)
    : mapping_(mapping), size_(size), guard_(GuardMapping(mapping, size)) {}

MappedFile::~MappedFile() {
  Release();
}

void MappedFile::Release() {
  // Before munmap, since the addresses may be reused at once and a fault there is no longer this
  // mapping's to answer.
  ReleaseGuard(guard_);
  if (mapping_) ::munmap(const_cast<void*>(mapping_), size_);
  mapping_ = nullptr;
  size_ = 0;
  guard_ = -1;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      guard_(std::exchange(other.guard_, -1)),
      bytes_(std::move(other.bytes_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    size_ = std::exchange(other.size_, 0);
    guard_ = std::exchange(other.guard_, -1);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

std::optional<MappedFile> MapWholeFile(int fd, std::size_t size) {
  if (size == 0) return std::nullopt;  // nothing to map
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapping == MAP_FAILED) return std::nullopt;
  ::madvise(mapping, size, MADV_SEQUENTIAL);
  return MappedFile(mapping, size);
}

}  // namespace qbem
