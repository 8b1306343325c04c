#include <pthread.h>

#include "first_fill_lock.h"

namespace zqw::platform {
namespace {

// Statically initialised: ready before any constructor runs, and nothing to
// destroy at unload.
pthread_mutex_t firstFillLock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

void FirstFillLock::lock() noexcept {
  pthread_mutex_lock(&firstFillLock);
}

void FirstFillLock::unlock() noexcept {
  pthread_mutex_unlock(&firstFillLock);
}

}  // namespace zqw::platform
