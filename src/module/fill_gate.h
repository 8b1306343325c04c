#pragma once

#include <atomic>
#include <cstdint>

namespace zqw::platform {

// The fill lock of a value that the module fills on first use (a
// configuration value, the module's paths): one thread at a time fills it,
// and the other threads that want the same value wait for that fill's
// outcome. Each value has a lock of its own, so a long read of one holds up
// no other.
//
// No mutex a child could inherit held: a host that forks while another of its
// threads fills gets a child in which that fill never ends, and the child's
// first call takes the lock over and fills the value itself.
// Constant-initialised and needing no release, so that loading and unloading
// the module any number of times keeps nothing of it behind. Meets
// Lockable, for std::lock_guard and std::unique_lock.
class FillGate {
 public:
  constexpr FillGate() = default;
  FillGate(const FillGate&) = delete;
  FillGate& operator=(const FillGate&) = delete;

  // Waits while another thread of this process fills, then takes the lock.
  void lock() noexcept;
  // Takes the lock if it is free, without waiting; whether it took it. A
  // lock that a forked child inherits taken is not free here: lock() takes
  // it over.
  bool try_lock() noexcept;
  // Frees the lock and wakes the threads that wait for it.
  void unlock() noexcept;

 private:
  // 0, or who holds the lock: on POSIX the fork generation of the process
  // whose thread took it, on Windows (which has no fork) any other value.
  std::atomic<std::uint32_t> filler_{0};
};

}  // namespace zqw::platform
