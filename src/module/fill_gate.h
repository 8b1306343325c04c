#pragma once

#include <atomic>
#include <cstdint>

namespace zqw::platform {

// The fill lock of one value filled on first use, so a long read of one holds
// up no other. No mutex a child could inherit held: in a child forked while a
// thread of its parent fills, the first call takes the lock over and fills the
// value itself. Constant-initialised and needing no release, so that loading
// and unloading keeps nothing behind. Lockable, for std::lock_guard.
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
  void unlock() noexcept;

 private:
  // 0, or who holds the lock: on POSIX the fork generation of the process
  // whose thread took it, on Windows (which has no fork) any other value.
  std::atomic<std::uint32_t> filler_{0};
};

}  // namespace zqw::platform
