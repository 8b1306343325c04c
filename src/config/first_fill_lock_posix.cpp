#include <pthread.h>

#include <cstddef>

#include "first_fill_lock.h"

namespace zqw::platform {
namespace {

// Statically initialised: ready before any constructor runs, and nothing to
// destroy at unload.
pthread_mutex_t firstFillLocks[static_cast<std::size_t>(FirstFill::kCount)] = {
    PTHREAD_MUTEX_INITIALIZER, PTHREAD_MUTEX_INITIALIZER};

}  // namespace

void FirstFillLock::lock() noexcept {
  pthread_mutex_lock(&firstFillLocks[static_cast<std::size_t>(fill_)]);
}

void FirstFillLock::unlock() noexcept {
  pthread_mutex_unlock(&firstFillLocks[static_cast<std::size_t>(fill_)]);
}

}  // namespace zqw::platform
