#include <windows.h>

#include <cstdint>

#include "fill_gate.h"

namespace zqw::platform {
namespace {

// A gate is taken a handful of times per load, and a thread waits only while
// another reads a value for the first time. So a waiter polls the gate and
// yields the processor between looks, first to any ready thread, then for a
// tick at a time: that works the same on every Windows the DLLs load on (the
// slim locks and condition variables came only with Vista) and uses no
// kernel object that an unload would have to close.
constexpr unsigned kYieldsBeforeSleeping = 64;

void PauseBeforeLookingAgain(unsigned looks) {
  if (looks < kYieldsBeforeSleeping) {
    SwitchToThread();
  } else {
    Sleep(1);
  }
}

// Windows has no fork: any non-zero mark means a thread of this process fills.
constexpr std::uint32_t kTaken = 1;

}  // namespace

void FillGate::lock() noexcept {
  for (unsigned looks = 0; !try_lock(); ++looks) PauseBeforeLookingAgain(looks);
}

bool FillGate::try_lock() noexcept {
  std::uint32_t free = 0;
  return filler_.compare_exchange_strong(free, kTaken, std::memory_order_acquire,
                                         std::memory_order_relaxed);
}

void FillGate::unlock() noexcept {
  filler_.store(0, std::memory_order_release);
}

}  // namespace zqw::platform
