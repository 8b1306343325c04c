#include <windows.h>

#include "first_fill_lock.h"

namespace zqw::platform {
namespace {

// A slim reader/writer lock in static storage: SRWLOCK_INIT is all zeros, and
// the lock owns no kernel object that unloading would have to close.
SRWLOCK firstFillLock = SRWLOCK_INIT;

}  // namespace

void FirstFillLock::lock() noexcept {
  AcquireSRWLockExclusive(&firstFillLock);
}

void FirstFillLock::unlock() noexcept {
  ReleaseSRWLockExclusive(&firstFillLock);
}

}  // namespace zqw::platform
