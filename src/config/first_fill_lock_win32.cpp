#include <windows.h>

#include <cstddef>

#include "first_fill_lock.h"

namespace zqw::platform {
namespace {

// Slim reader/writer locks in static storage: SRWLOCK_INIT is all zeros, and
// a lock owns no kernel object that unloading would have to close.
SRWLOCK firstFillLocks[static_cast<std::size_t>(FirstFill::kCount)] = {SRWLOCK_INIT, SRWLOCK_INIT};

}  // namespace

void FirstFillLock::lock() noexcept {
  AcquireSRWLockExclusive(&firstFillLocks[static_cast<std::size_t>(fill_)]);
}

void FirstFillLock::unlock() noexcept {
  ReleaseSRWLockExclusive(&firstFillLocks[static_cast<std::size_t>(fill_)]);
}

}  // namespace zqw::platform
