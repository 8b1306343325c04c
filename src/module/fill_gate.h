#pragma once

#include <atomic>
#include <cstdint>

namespace zqw::platform {

// Lets one thread at a time fill a value that the module fills on first use
// (a configuration value, the module's paths), and makes the other threads
// that want the same value wait for that fill's outcome. Each value has a
// gate of its own, so a long read of one holds up no other.
//
// The thread that fills holds no lock while it reads: a host that forks while
// another of its threads fills gets a child in which that fill never ends,
// and the child's first call takes the turn over and fills the value itself.
// Constant-initialised and needing no release, so that loading and unloading
// the module any number of times keeps nothing of it behind. Meets
// Lockable, for std::lock_guard and std::unique_lock.
class FillGate {
 public:
  constexpr FillGate() = default;
  FillGate(const FillGate&) = delete;
  FillGate& operator=(const FillGate&) = delete;

  // Waits while another thread of this process fills, then takes the turn.
  void lock() noexcept;
  // Takes the turn if no thread of this process has it, without waiting;
  // whether it took it. A turn that a forked child inherits is never free
  // here: lock() takes it over.
  bool try_lock() noexcept;
  // Ends the turn and wakes the threads that wait for it.
  void unlock() noexcept;

 private:
  // 0, or who has the turn: on POSIX the fork generation of the process
  // whose thread took it, on Windows (which has no fork) any other value.
  std::atomic<std::uint32_t> filler_{0};
};

}  // namespace zqw::platform
