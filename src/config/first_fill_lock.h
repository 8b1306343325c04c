#pragma once

namespace zqw::platform {

// The lock under which the module fills its cached configuration values and
// its paths on first use: one for the whole module, since a first fill happens
// a handful of times per load. It rests on the platform's own static lock,
// ready before any constructor of the module runs and needing no release, so
// that loading and unloading the module any number of times keeps nothing of
// it behind. Meets BasicLockable, for std::lock_guard; every instance names
// the same lock.
class FirstFillLock {
 public:
  void lock() noexcept;
  void unlock() noexcept;
};

}  // namespace zqw::platform
