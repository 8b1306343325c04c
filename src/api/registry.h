#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formatters/date/date_functions.h"
#include "formatters/duration/duration_functions.h"
#include "formatters/hexa/hexa_functions.h"
#include "formatters/kit/format_handler.h"

namespace zqw {

struct FunctionEntry {
  std::string_view id;
  FormatHandler handler;
};

// "API2_FORMAT1": the input between apostrophes, unchanged.
Status HandleQuoted(const char* input, OutputText& output, ErrorCodeOut error);

// The function table and the lookup of its identifiers, in the header so that
// FunctionCall finds a function without a call of its own.
namespace registry_detail {

// Every function with its handler, in the order they were added. A new one
// also needs its family's handler and tests and a row in
// tests/catalogue/functions.tsv and the manual: docs/design.md lists them.
inline constexpr std::array kRegistrationTable{
    FunctionEntry{"API2_FORMAT1", HandleQuoted},
    FunctionEntry{"API_XX_XX", HandleHexPair},
    FunctionEntry{"API_DATE_from_JJMMAA_UNM", HandleFixedFieldDate<FixedFieldLayout::kJjmmaaUnm>},
    FunctionEntry{"API_DATE_from_JJMMAA_BCD", HandleFixedFieldDate<FixedFieldLayout::kJjmmaaBcd>},
    FunctionEntry{"API_DATE_from_AAMMJJ_BCD", HandleFixedFieldDate<FixedFieldLayout::kAammjjBcd>},
    FunctionEntry{"API_DATE_from_AAAAMMJJ_BCD",
                  HandleFixedFieldDate<FixedFieldLayout::kAaaammjjBcd>},
    FunctionEntry{"API_DATE_from_AAJJJJJJ_ASCII", HandleDayOfYearDate},
    FunctionEntry{"API_CD_XXXX", HandleCdCode},
    FunctionEntry{"API_TEMPS_ECOULE_7OCTETS", HandleElapsedTime},
    FunctionEntry{"API_TEMPS_JJHHMMSS_4OCTETS", HandleDayTime},
    FunctionEntry{"API_MIN_SEC_2OCTETS", HandleMinSec},
    FunctionEntry{"API_CODE_INJECTEUR", HandleInjectorCode},
};

constexpr bool ByIdentifier(const FunctionEntry& a, const FunctionEntry& b) {
  return a.id < b.id;
}

// Sorted by the compiler, so that it exists before the first call and cannot fail.
inline constexpr auto kFunctionTable = [] {
  auto table = kRegistrationTable;
  std::ranges::sort(table, ByIdentifier);
  return table;
}();

static_assert(std::ranges::adjacent_find(kFunctionTable,
                                         [](const auto& a, const auto& b) {
                                           return a.id == b.id;
                                         }) == kFunctionTable.end(),
              "an identifier is registered twice");

// Finding an identifier costs one look into a table of slots and one
// comparison. The compiler gives every registered identifier a slot of its own
// (a perfect hash) from a key that already tells them apart: its last eight
// bytes, read as one word, plus its length. Only the row in an identifier's
// slot can equal it, and comparing the whole texts keeps the match exact.

constexpr std::size_t IdLength(const FunctionEntry& entry) {
  return entry.id.size();
}
inline constexpr std::size_t kShortestId = IdLength(std::ranges::min(kFunctionTable, {}, IdLength));
inline constexpr std::size_t kLongestId = IdLength(std::ranges::max(kFunctionTable, {}, IdLength));

// Eight bytes at a time, inline: cheaper than a library call of memcmp.
inline constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
static_assert(kShortestId >= kWordBytes, "the last word of an identifier lies inside it");

// In the machine's byte order, alike when the table is built and looked up.
constexpr std::uint64_t WordAt(const char* bytes) {
  std::array<char, kWordBytes> word{};
  std::copy_n(bytes, kWordBytes, word.begin());
  return std::bit_cast<std::uint64_t>(word);
}

constexpr std::uint64_t LastWord(std::string_view id) {
  return WordAt(id.data() + id.size() - kWordBytes);
}

// An identifier of a length from kShortestId to kLongestId.
constexpr std::uint64_t SlotKey(std::string_view id) {
  return LastWord(id) + id.size();
}

inline constexpr unsigned kSlotBits = 5;
inline constexpr std::size_t kSlotCount = std::size_t{1} << kSlotBits;
static_assert(kSlotCount >= 2 * kFunctionTable.size(),
              "at most half the slots taken, so that a few attempts find a perfect hash");

// Multiplicative hashing: the top bits of the key times an odd multiplier.
constexpr std::size_t SlotOf(std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<std::size_t>((key * multiplier) >> (64 - kSlotBits));
}

// The first odd multiplier from 2^64 / golden ratio upwards under which no two
// registered identifiers share a slot; 0 if the attempts run out.
inline constexpr std::uint64_t kSlotMultiplier = [] {
  constexpr int kAttempts = 10000;
  std::uint64_t multiplier = 0x9E3779B97F4A7C15;
  for (int attempt = 0; attempt < kAttempts; ++attempt, multiplier += 2) {
    std::array<bool, kSlotCount> taken{};
    bool shared = false;
    for (const FunctionEntry& entry : kFunctionTable) {
      const std::size_t slot = SlotOf(SlotKey(entry.id), multiplier);
      shared = shared || taken[slot];
      taken[slot] = true;
    }
    if (!shared) return multiplier;
  }
  return std::uint64_t{0};
}();
static_assert(kSlotMultiplier != 0, "two identifiers share a key: extend SlotKey");

// The row of a free slot: its empty identifier is the length of none that Find
// looks up, so a free slot needs no test of its own.
inline constexpr FunctionEntry kFreeSlot{"", nullptr};

inline constexpr auto kSlots = [] {
  std::array<const FunctionEntry*, kSlotCount> slots{};
  slots.fill(&kFreeSlot);
  for (const FunctionEntry& entry : kFunctionTable) {
    slots[SlotOf(SlotKey(entry.id), kSlotMultiplier)] = &entry;
  }
  return slots;
}();

// The last word first, as the key has just read it, then the words from the
// start, the last of which may overlap it; `length` is at least kWordBytes.
inline bool SameBytes(const char* a, const char* b, std::size_t length) {
  const std::size_t lastWord = length - kWordBytes;
  if (WordAt(a + lastWord) != WordAt(b + lastWord)) return false;
  for (std::size_t at = 0; at < lastWord; at += kWordBytes) {
    if (WordAt(a + at) != WordAt(b + at)) return false;
  }
  return true;
}

}  // namespace registry_detail

// A constant of the module, complete before the first call and never changed.
class C_ZQWFormattingAPI {
 public:
  // The rows sorted as memcmp sorts their identifiers, a shorter identifier
  // before a longer one that starts with it; GetFunctionIDList lists them so.
  static std::span<const FunctionEntry> Functions() { return registry_detail::kFunctionTable; }

  // The row of exactly `id`, byte for byte (no trimming or case folding), or null.
  static const FunctionEntry* Find(std::string_view id) {
    using namespace registry_detail;
    if (id.size() < kShortestId || id.size() > kLongestId) return nullptr;
    const FunctionEntry* candidate = kSlots[SlotOf(SlotKey(id), kSlotMultiplier)];
    if (candidate->id.size() != id.size()) return nullptr;
    return SameBytes(candidate->id.data(), id.data(), id.size()) ? candidate : nullptr;
  }

  // Runs the formatter of the NUL-terminated `id` on `input`; an unregistered
  // identifier gets kUnknownFunction, its input unread. Inline, with Find, so
  // that dispatching adds no call of its own.
  static Status Dispatch(const char* id, const char* input, OutputText& output,
                         ErrorCodeOut error) {
    const FunctionEntry* entry = Find(id);
    if (entry == nullptr) {
      error.Write(ErrorCode::kUnknownFunction);
      return Status::kUnknownFunction;
    }
    return entry->handler(input, output, error);
  }
};

}  // namespace zqw
