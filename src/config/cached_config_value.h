#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "config.h"
#include "ini_file.h"
#include "module/fill_gate.h"
#include "module/released_at_unload.h"

namespace zqw {

// A value of the INI file that the module reads on its first use and then
// keeps until it is unloaded. A value configured empty is not kept: a later
// use reads it again if the file may have changed since (its identity differs
// or cannot be had), so that a value written into the file later is seen
// without a restart, at the cost of one look at the file's status per use
// while it stays as it was.
//
// Threads that want the value at once fill it once: one reads while the
// others wait at the value's fill lock, which no other value shares and which
// a forked child never inherits held. Once kept, the value is read without
// it. Constant-initialised and without a destructor, so that a call made
// while the process exits still finds it (module/released_at_unload.h).
template <typename Value>
class CachedConfigValue final : public platform::ReleasedAtUnload {
 public:
  // Turns the text read from the INI file into the value kept (for example a
  // template prepared for filling); called once per read.
  using Prepare = Value (*)(std::string text);

  constexpr CachedConfigValue(std::string_view section, std::string_view key,
                              std::string_view defaultText, Prepare prepare)
      : section_(section), key_(key), defaultText_(defaultText), prepare_(prepare) {}

  // The kept value, or the value read now, the default standing in for a
  // missing file, section or key; null when the file could not be read for a
  // reason that may pass (TransientReadFailure): nothing is kept, and the next
  // use reads again. Throws std::bad_alloc when memory runs out.
  const Value* Load() {
    if (const Value* value = value_.load(std::memory_order_acquire)) [[likely]] {
      return value;
    }
    return Fill();
  }

#if defined(ZQW_FUZZ_MODULE_RESET)
  // The fuzz build's only: back to the value of a module just loaded, never
  // read, so that each fuzz input starts afresh. No call may run meanwhile.
  void ForgetForFuzzing() {
    Release();
  }
#endif

 private:
  [[gnu::noinline, gnu::cold]] const Value* Fill() {
    // Looked at before reading: a change made while the file is read shows
    // at the next use.
    const std::optional<platform::FileIdentity> file = IdentifyConfigFile();
    const std::lock_guard fillLock(fillLock_);
    if (const Value* value = value_.load(std::memory_order_acquire)) return value;
    if (file && file == emptyIn_) return empty_;
    std::string text;
    try {
      text = ReadConfigString(section_, key_, defaultText_);
    } catch (const TransientReadFailure&) {
      return nullptr;
    }
    ReleaseAtUnload();
    if (text.empty()) return KeepEmpty(file);
    auto value = std::make_unique<Value>(prepare_(std::move(text)));
    value_.store(value.get(), std::memory_order_release);
    return value.release();
  }

  // With the fill lock held: the value configured empty in the file of
  // identity `file`.
  const Value* KeepEmpty(const std::optional<platform::FileIdentity>& file) {
    if (empty_ == nullptr) empty_ = new Value{};
    emptyIn_ = file;
    return empty_;
  }

  void Release() noexcept override {
    delete value_.exchange(nullptr, std::memory_order_relaxed);
    delete empty_;
    empty_ = nullptr;
    emptyIn_.reset();
  }

  std::string_view section_;
  std::string_view key_;
  std::string_view defaultText_;
  Prepare prepare_;
  std::atomic<const Value*> value_{nullptr};
  platform::FillGate fillLock_;
  // Under the fill lock: the value configured empty, and the identity of the
  // file that last gave it (none while it is not, or could not be had).
  Value* empty_ = nullptr;
  std::optional<platform::FileIdentity> emptyIn_;
};

static_assert(std::is_trivially_destructible_v<CachedConfigValue<std::string>>,
              "a value a call may use must outlive the process's exit handlers");

}  // namespace zqw
