#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "config.h"
#include "ini_file.h"
#include "module/fill_gate.h"

namespace zqw {

// The identity of the INI file that last gave a value configured empty. The
// one thread that fills the value writes it, and any thread compares with it
// without a lock: a version count, odd while the identity is being written,
// tells a reader whether what it compared with was whole. Every access is
// sequentially consistent: the protocol then needs no fences (which the
// thread sanitizer does not follow), and costs nothing beside the look at the
// file's status that each comparison follows.
class EmptyValueSource {
 public:
  // To hand back to Matches; it changes with every Record.
  std::uint32_t Version() const { return version_.load(); }

  // Whether, as of `version`, an empty value came from a file whose identity
  // is known (as opposed to none read yet, or one whose identity could not
  // be had).
  bool Known(std::uint32_t version) const { return version % 2 == 0 && known_.load(); }

  // Whether, as of `version`, the empty value came from a file of identity
  // `now`.
  bool Matches(const platform::FileIdentity& now, std::uint32_t version) const {
    if (!Known(version)) return false;
    bool same = true;
    for (std::size_t i = 0; i < now.words.size(); ++i) same &= words_[i].load() == now.words[i];
    return same && version_.load() == version;
  }

  // Records the identity of the file that gave an empty value, or that it
  // could not be had (nullopt).
  void Record(const std::optional<platform::FileIdentity>& identity) {
    // Odd: a child forked while its parent wrote may find the count odd
    // already.
    const std::uint32_t writing = (version_.load() + 1) | 1;
    version_.store(writing);
    known_.store(identity.has_value());
    if (identity) {
      for (std::size_t i = 0; i < identity->words.size(); ++i) words_[i].store(identity->words[i]);
    }
    version_.store(writing + 1);
  }

 private:
  std::atomic<std::uint32_t> version_{0};
  std::atomic<bool> known_{false};
  std::atomic<std::uint64_t> words_[std::tuple_size_v<decltype(platform::FileIdentity::words)>]{};
};

template <typename Value>
class CachedConfigValue;

template <typename... Values>
std::tuple<const Values*...> FillTogether(CachedConfigValue<Values>&... values);

// A value of the INI file that the module reads on first use and then keeps
// until it is unloaded. A value configured empty is not kept: it is read
// again at a later use if the file may have changed since (its identity
// differs or cannot be had), so that a value written into the file later is
// seen without a restart, at the cost of one look at the file's status per
// use while it stays as it was.
//
// Threads that want the value at once fill it once: one reads while the
// others wait at the value's gate, which no other value shares and which is
// no lock a forked child could inherit held. Once kept, the value is read
// without either.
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

  // The kept value, or the value read now, the default "Undefined label"
  // standing in for a missing file, section or key; null when the file could
  // not be read for a reason that may pass (TransientReadFailure): nothing is
  // kept, and the next use reads again. Throws std::bad_alloc when memory
  // runs out.
  const Value* Load() {
    if (const Value* kept = Kept()) return kept;
    return LoadUnkept();
  }

  // The value if it is kept, else null.
  const Value* Kept() const { return kept_.load(std::memory_order_acquire); }

#if defined(ZQW_FUZZ_MODULE_RESET)
  // The fuzz build's only: back to the value of a module just loaded, never
  // read, so that each fuzz input starts afresh. No call may run meanwhile.
  void ForgetForFuzzing() {
    delete kept_.exchange(nullptr);
    emptySource_.Record(std::nullopt);
  }
#endif

 private:
  // Out of line: while the value is not kept only, so that every later Load
  // stays a load and a test where it is made.
  [[gnu::noinline]] const Value* LoadUnkept() {
    for (;;) {
      const std::uint32_t version = emptySource_.Version();
      if (emptySource_.Known(version)) {
        const std::optional<platform::FileIdentity> now = IdentifyConfigFile();
        if (now && emptySource_.Matches(*now, version)) return &kEmpty;
      }
      const std::lock_guard turn(gate_);
      if (const Value* kept = kept_.load(std::memory_order_acquire)) return kept;
      // Another thread read the value while this one waited: look at what it
      // found before reading again.
      if (emptySource_.Version() != version) continue;
      return Read();
    }
  }

  // With the turn held: reads the value, and keeps it or records the file
  // that gave it empty.
  const Value* Read() {
    // Taken before reading: a change made while the file is read shows at
    // the next use.
    const std::optional<platform::FileIdentity> source = IdentifyConfigFile();
    std::string text;
    try {
      text = ReadConfigString(section_, key_, kUndefinedLabel);
    } catch (const TransientReadFailure&) {
      return nullptr;
    }
    return Publish(std::move(text), source);
  }

  // With the turn held: keeps the text read from the file of identity
  // `source`, or records that file if the text is empty.
  const Value* Publish(std::string text, const std::optional<platform::FileIdentity>& source) {
    if (text.empty()) {
      emptySource_.Record(source);
      return &kEmpty;
    }
    auto value = std::make_unique<Value>(prepare_(std::move(text)));
    kept_.store(value.get(), std::memory_order_release);
    return value.release();
  }

  template <typename... Values>
  friend std::tuple<const Values*...> FillTogether(CachedConfigValue<Values>&... values);

  // The value's part in a fill of several values that one call needs at
  // once (FillTogether).
  class JointTurn {
   public:
    // Settles the value without a read where it can: kept, or configured
    // empty in the file of identity `now`. Otherwise it joins the read if its
    // turn is free; if not, or if another thread read it meanwhile, it is
    // left to its own Load.
    JointTurn(CachedConfigValue& value, const std::optional<platform::FileIdentity>& now)
        : value_(value) {
      if ((outcome_ = value.Kept()) != nullptr) return;
      const std::uint32_t version = value.emptySource_.Version();
      if (now && value.emptySource_.Matches(*now, version)) {
        outcome_ = &kEmpty;
        return;
      }
      turn_ = std::unique_lock(value.gate_, std::try_to_lock);
      if (!turn_.owns_lock()) {
        state_ = State::kLeft;
      } else if ((outcome_ = value.Kept()) != nullptr) {
        turn_.unlock();
      } else if (value.emptySource_.Version() != version) {
        turn_.unlock();
        state_ = State::kLeft;
      } else {
        state_ = State::kJoined;
      }
    }

    bool Joined() const { return state_ == State::kJoined; }
    IniQuestion Question() const { return {value_.section_, value_.key_}; }

    // Ends a joined turn with the text read from the file of identity
    // `source`, or with nothing, for a transient failure.
    void Publish(std::string text, const std::optional<platform::FileIdentity>& source) {
      outcome_ = value_.Publish(std::move(text), source);
      End();
    }
    void Fail() {
      outcome_ = nullptr;
      End();
    }

    // As Load gives it; a value left may wait for another thread's fill, so
    // this is asked only once every turn of the joint read has ended.
    const Value* Outcome() const { return state_ == State::kLeft ? value_.Load() : outcome_; }

   private:
    enum class State { kSettled, kJoined, kLeft };

    void End() {
      turn_.unlock();
      state_ = State::kSettled;
    }

    CachedConfigValue& value_;
    State state_ = State::kSettled;
    const Value* outcome_ = nullptr;
    std::unique_lock<platform::FillGate> turn_;
  };

  // What an empty configured value gives. A static member rather than a
  // static of a function, whose guard would keep a kernel object per load on
  // Windows (module/runtime_objects_win32.cpp).
  static inline const Value kEmpty{};

  std::string_view section_;
  std::string_view key_;
  Prepare prepare_;
  std::atomic<const Value*> kept_{nullptr};
  platform::FillGate gate_;
  EmptyValueSource emptySource_;
};

// Fills several values that one call needs at once, each as its own Load
// would: of those that are neither kept nor known to be empty still, the
// ones that no other thread is filling are read together, in one pass over
// the file where the module reads it itself, and each is published behind
// its own gate; the others are loaded one by one once those gates are open
// again, so that no thread waits for a turn while it holds one. Out of line
// and apart: it runs only while a value is not kept, which a caller tests
// first with Kept().
template <typename... Values>
[[gnu::noinline, gnu::cold]] std::tuple<const Values*...> FillTogether(
    CachedConfigValue<Values>&... values) {
  // One look at the file for every value: whether an empty one is still
  // empty, and, taken before reading, the identity of what is read.
  const std::optional<platform::FileIdentity> now = IdentifyConfigFile();
  std::tuple<typename CachedConfigValue<Values>::JointTurn...> turns{
      typename CachedConfigValue<Values>::JointTurn(values, now)...};
  std::apply(
      [&now](auto&... turn) {
        std::array<IniQuestion, sizeof...(Values)> questions;
        std::size_t asked = 0;
        ((turn.Joined() ? void(questions[asked++] = turn.Question()) : void()), ...);
        if (asked == 0) return;
        std::vector<std::string> texts;
        try {
          texts = ReadConfigStrings(std::span(questions.data(), asked), kUndefinedLabel);
        } catch (const TransientReadFailure&) {
          ((turn.Joined() ? turn.Fail() : void()), ...);
          return;
        }
        std::size_t next = 0;
        ((turn.Joined() ? turn.Publish(std::move(texts[next++]), now) : void()), ...);
      },
      turns);
  return std::apply([](const auto&... turn) { return std::tuple{turn.Outcome()...}; }, turns);
}

}  // namespace zqw
