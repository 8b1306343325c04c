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

// A value of the INI file read on first use and kept until unload; one
// configured empty is read again whenever the file may have changed, so that
// a value written later is seen without a restart. Concurrent first uses fill
// it once, at its own fill lock (fork-safe); once kept it is read lock-free.
// Constant-initialised and without a destructor, so that a call made while
// the process exits still finds it (released_at_unload.h).
template <typename Value>
class CachedConfigValue final : public platform::ReleasedAtUnload {
 public:
  // Turns the text read into the value kept; called once per read.
  using Prepare = Value (*)(std::string text);

  constexpr CachedConfigValue(std::string_view section, std::string_view key,
                              std::string_view defaultText, Prepare prepare)
      : ReleasedAtUnload(&ReleaseKept),
        section_(section),
        key_(key),
        defaultText_(defaultText),
        prepare_(prepare) {}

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

  // Whether Load gives a kept value, without reading the file.
  bool IsKept() const { return value_.load(std::memory_order_acquire) != nullptr; }

#if defined(ZQW_FUZZ_MODULE_RESET)
  // Fuzz build only: back to never read. No call may run meanwhile.
  void ForgetForFuzzing() {
    ReleaseKept(*this);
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

  // Under the fill lock: the value configured empty in the file `file`.
  const Value* KeepEmpty(const std::optional<platform::FileIdentity>& file) {
    if (empty_ == nullptr) empty_ = new Value{};
    emptyIn_ = file;
    return empty_;
  }

  static void ReleaseKept(ReleasedAtUnload& record) noexcept {
    auto& self = static_cast<CachedConfigValue&>(record);
    delete self.value_.exchange(nullptr, std::memory_order_relaxed);
    delete self.empty_;
    self.empty_ = nullptr;
    self.emptyIn_.reset();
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
