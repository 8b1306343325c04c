#include <unistd.h>

#include <cstdint>

#include "fill_gate.h"

namespace zqw::platform {

// Waiting is std::atomic's wait, a futex on Linux: no lock, and no
// cancellation point.
void FillGate::lock() noexcept {
  const auto self = static_cast<std::uint32_t>(::getpid());
  std::uint32_t seen = filler_.load(std::memory_order_relaxed);
  for (;;) {
    if (seen == self) {
      filler_.wait(self, std::memory_order_relaxed);
      seen = filler_.load(std::memory_order_relaxed);
      continue;
    }
    // Free, or taken by the process this one was forked from, whose thread
    // that was filling did not come into this process: the turn is free here.
    if (filler_.compare_exchange_weak(seen, self, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
      return;
    }
  }
}

bool FillGate::try_lock() noexcept {
  std::uint32_t free = 0;
  return filler_.compare_exchange_strong(free, static_cast<std::uint32_t>(::getpid()),
                                         std::memory_order_acquire, std::memory_order_relaxed);
}

void FillGate::unlock() noexcept {
  filler_.store(0, std::memory_order_release);
  filler_.notify_all();
}

}  // namespace zqw::platform
