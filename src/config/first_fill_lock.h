#pragma once

namespace zqw::platform {

// What a first fill fills. The module's paths can be filled inside a value's
// fill (when the attach notification could not fill them), so each has a lock
// of its own, always taken in this order: a value's, then the paths'.
enum class FirstFill { kConfigValue, kModulePaths, kCount };

// The lock under which the module fills its cached configuration values (one
// lock for all of them, since a first fill happens a handful of times per
// load) or its paths on first use. It rests on the platform's own static
// lock, ready before any constructor of the module runs and needing no
// release, so that loading and unloading the module any number of times keeps
// nothing of it behind. Meets BasicLockable, for std::lock_guard; every
// instance for the same fill names the same lock.
class FirstFillLock {
 public:
  explicit constexpr FirstFillLock(FirstFill fill) : fill_(fill) {}

  void lock() noexcept;
  void unlock() noexcept;

 private:
  FirstFill fill_;
};

}  // namespace zqw::platform
