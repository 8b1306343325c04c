#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "config.h"
#include "first_fill_lock.h"

namespace zqw {

// A value of the INI file that the module reads on first use and then keeps
// until it is unloaded. A value configured empty is not kept: it is read again
// on every use, so that a corrected INI file is seen without a restart.
//
// Several threads may make their first call at once: the first fill is done
// under the module's first-fill lock; once filled, the value is read without
// one.
template <typename Value>
class CachedConfigValue {
 public:
  // Turns the text read from the INI file into the value kept (for example a
  // template prepared for filling); called once per read.
  using Prepare = Value (*)(std::string text);

  constexpr CachedConfigValue(std::string_view section, std::string_view key, Prepare prepare)
      : section_(section), key_(key), prepare_(prepare) {}
  ~CachedConfigValue() { delete kept_.load(std::memory_order_relaxed); }
  CachedConfigValue(const CachedConfigValue&) = delete;
  CachedConfigValue& operator=(const CachedConfigValue&) = delete;

  // The kept value, or the value read now; the default "Undefined label"
  // stands in for a missing file, section or key.
  const Value& Load() {
    if (const Value* kept = kept_.load(std::memory_order_acquire)) return *kept;
    return Fill();
  }

#if defined(ZQW_FUZZ_MODULE_RESET)
  // The fuzz build's only: back to the value of a module just loaded, never
  // read, so that each fuzz input starts afresh. No call may run meanwhile.
  void ForgetForFuzzing() {
    delete kept_.exchange(nullptr);
  }
#endif

 private:
  // Out of line: the first use only, so that every later Load stays a load
  // and a test where it is made.
  [[gnu::noinline]] const Value& Fill() {
    platform::FirstFillLock fillLock(platform::FirstFill::kConfigValue);
    const std::lock_guard lock(fillLock);
    if (const Value* kept = kept_.load(std::memory_order_relaxed)) return *kept;
    std::string text = ReadConfigString(section_, key_, kUndefinedLabel);
    if (text.empty()) return kEmpty;
    auto value = std::make_unique<Value>(prepare_(std::move(text)));
    kept_.store(value.get(), std::memory_order_release);
    return *value.release();
  }

  // What an empty configured value gives. A static member rather than a
  // static of Fill: the run-time's guard of a function's static takes a lock
  // of its own, which some Windows run-times make a kernel object for at
  // every load and never close.
  static inline const Value kEmpty{};

  std::string_view section_;
  std::string_view key_;
  Prepare prepare_;
  std::atomic<const Value*> kept_{nullptr};
};

}  // namespace zqw
