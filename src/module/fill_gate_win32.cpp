#include <windows.h>

#include "fill_gate.h"

namespace zqw::platform {
namespace {

// One lock and one condition for every gate: a turn is taken a handful of
// times per load. The lock is held only to look at or change a gate, never
// while a value is read (a waiting thread sleeps on the condition, which
// releases it). Both are all zeros in static storage and own no kernel object
// that unloading would have to close.
SRWLOCK gatesLock = SRWLOCK_INIT;
CONDITION_VARIABLE turnEnded = CONDITION_VARIABLE_INIT;

}  // namespace

void FillGate::lock() noexcept {
  AcquireSRWLockExclusive(&gatesLock);
  while (filler_.load(std::memory_order_relaxed) != 0) {
    SleepConditionVariableSRW(&turnEnded, &gatesLock, INFINITE, 0);
  }
  filler_.store(1, std::memory_order_relaxed);
  ReleaseSRWLockExclusive(&gatesLock);
}

bool FillGate::try_lock() noexcept {
  AcquireSRWLockExclusive(&gatesLock);
  const bool free = filler_.load(std::memory_order_relaxed) == 0;
  if (free) filler_.store(1, std::memory_order_relaxed);
  ReleaseSRWLockExclusive(&gatesLock);
  return free;
}

void FillGate::unlock() noexcept {
  AcquireSRWLockExclusive(&gatesLock);
  filler_.store(0, std::memory_order_relaxed);
  ReleaseSRWLockExclusive(&gatesLock);
  WakeAllConditionVariable(&turnEnded);
}

}  // namespace zqw::platform
