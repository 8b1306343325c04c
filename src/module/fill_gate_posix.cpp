#include <pthread.h>

#include <cstdint>

#include "fill_gate.h"

namespace zqw::platform {
namespace {

// The process's fork generation: a gate holds the generation whose thread
// took it, and each forked child starts a new one, in which every gate it
// inherited taken counts as free, since the thread that took it did not come
// into the child. Unlike a process id, no id the kernel reuses can make an
// inherited gate look like one of this process's own. Never 0, which marks a
// free gate.
std::atomic<std::uint32_t> generation{1};

void StartNewGeneration() {
  std::uint32_t next = generation.load(std::memory_order_relaxed) + 1;
  if (next == 0) next = 1;
  generation.store(next, std::memory_order_relaxed);
}

// A library's fork handlers are tied to it: glibc removes them at dlclose.
[[gnu::constructor]] void WatchForks() {
  ::pthread_atfork(nullptr, nullptr, StartNewGeneration);
}

}  // namespace

// Waiting is std::atomic's wait, a futex on Linux: no lock, and no
// cancellation point.
void FillGate::lock() noexcept {
  const std::uint32_t self = generation.load(std::memory_order_relaxed);
  std::uint32_t seen = filler_.load(std::memory_order_relaxed);
  for (;;) {
    if (seen == self) {
      filler_.wait(self, std::memory_order_relaxed);
      seen = filler_.load(std::memory_order_relaxed);
      continue;
    }
    // Free, or taken in an earlier generation: free here.
    if (filler_.compare_exchange_weak(seen, self, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
      return;
    }
  }
}

bool FillGate::try_lock() noexcept {
  std::uint32_t free = 0;
  return filler_.compare_exchange_strong(free, generation.load(std::memory_order_relaxed),
                                         std::memory_order_acquire, std::memory_order_relaxed);
}

void FillGate::unlock() noexcept {
  filler_.store(0, std::memory_order_release);
  filler_.notify_all();
}

}  // namespace zqw::platform
