// OutputText against std::string doing the same, on both sides of its inline
// room and far beyond it; and the heap blocks it takes and gives back.

#include "formatters/kit/output_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include "allocation_probe.h"
#endif

namespace zqw {
namespace {

constexpr std::size_t kInline = OutputText::kInlineCapacity;

// `length` characters that differ from their neighbours, so that a character
// lost, doubled or moved shows.
std::string Pattern(std::size_t length, std::size_t seed = 0) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i + seed) % 26);
  return text;
}

// One operation of a formatter, done to the text under test and to a
// std::string model alike. For resize, the characters added are then written,
// as every caller of resize does.
struct Step {
  enum Kind { kPushBack, kAppend, kAssign, kReserve, kResize } kind;
  std::size_t length;  // of the text appended or assigned; the size or capacity asked for

  void ApplyTo(OutputText& text, std::string& model, std::size_t seed) const {
    const std::string piece = Pattern(length, seed);
    switch (kind) {
      case kPushBack:
        for (const char c : piece) text.push_back(c);
        model += piece;
        break;
      case kAppend:
        text.append(piece);
        model += piece;
        break;
      case kAssign:
        text.assign(piece);
        model = piece;
        break;
      case kReserve:
        text.reserve(length);
        break;
      case kResize: {
        const std::size_t kept = std::min(model.size(), length);
        const std::string added = Pattern(length - kept, seed);
        text.resize(length);
        added.copy(text.data() + kept, added.size());
        model.resize(kept);
        model += added;
        break;
      }
    }
  }
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

class OutputTextSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(OutputTextSequence, HoldsWhatAStdStringHolds) {
  OutputText text;
  std::string model;
  std::size_t seed = 0;
  for (const Step& step : GetParam().steps) {
    step.ApplyTo(text, model, ++seed);
    ASSERT_EQ(std::string_view(text), model) << "after step " << seed;
    ASSERT_EQ(text.size(), model.size());
  }
}

const Sequence kSequences[] = {
    {"Empty", {}},
    {"CharactersOneByOnePastTheInlineRoom", {{Step::kPushBack, kInline + 44}}},
    {"ExactlyTheInlineRoomThenOneMore",
     {{Step::kAppend, kInline}, {Step::kPushBack, 1}, {Step::kAppend, 3}}},
    {"PiecesAcrossTheInlineRoomAndTwoGrowths",
     {{Step::kAppend, kInline - 6}, {Step::kAppend, 10}, {Step::kAppend, 2 * kInline + 30}}},
    {"AssignLongerThenShorter",
     {{Step::kAppend, 100}, {Step::kAssign, kInline + 1}, {Step::kAssign, 5}, {Step::kAppend, 7}}},
    {"AssignTheEmptyText", {{Step::kAppend, 9}, {Step::kAssign, 0}, {Step::kPushBack, 2}}},
    {"ReserveKeepsWhatIsWritten",
     {{Step::kAppend, 10}, {Step::kReserve, 4 * kInline}, {Step::kAppend, 3 * kInline}}},
    {"ReserveBelowTheSizeChangesNothing",
     {{Step::kAppend, kInline + 20}, {Step::kReserve, 3}, {Step::kPushBack, 1}}},
    {"ResizeGrowsToAMillionKeepingThePrefixThenShrinks",
     {{Step::kAppend, 2}, {Step::kResize, 1'000'000}, {Step::kResize, 3}, {Step::kAppend, 4}}},
    {"ResizeUpAndBackAsATemplateDoes",
     {{Step::kResize, kInline - 10}, {Step::kResize, kInline + 40}, {Step::kResize, 20}}},
};

INSTANTIATE_TEST_SUITE_P(Operations, OutputTextSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& row) { return std::string(row.param.name); });

#ifndef _WIN32
using host::AllocationProbe;

TEST(OutputTextMemory, TheInlineRoomTakesNoAllocation) {
  const std::string almostFull = Pattern(kInline - 1);
  const std::string full = Pattern(kInline, 1);
  AllocationProbe probe;
  {
    OutputText text;
    text.append(almostFull);
    text.push_back('x');
    text.resize(kInline);
    text.assign(full);
    text.reserve(kInline);
  }
  EXPECT_EQ(probe.allocations(), 0u);
}

TEST(OutputTextMemory, ALongerTextReleasesEveryBlockItTook) {
  AllocationProbe probe;
  {
    OutputText text;
    for (std::size_t i = 0; i < 20 * kInline; ++i) text.push_back('y');
    // Doubling: a handful of blocks for 20 times the inline room, not one per character.
    EXPECT_GE(probe.allocations(), 1u);
    EXPECT_LE(probe.allocations(), 5u);
  }
  EXPECT_EQ(probe.live(), 0);
}

TEST(OutputTextMemory, AGrowthWithoutMemoryThrowsAndLeavesTheTextAsItWas) {
  const std::string held = Pattern(kInline);
  const std::string grown = held + "more";
  AllocationProbe probe;
  {
    OutputText text;
    text.append(held);
    probe.FailAllocation(1);
    EXPECT_THROW(text.append("more"), std::bad_alloc);
    EXPECT_EQ(std::string_view(text), held);
    text.append("more");  // the next allocation succeeds
    EXPECT_EQ(std::string_view(text), grown);
  }
  EXPECT_EQ(probe.live(), 0);
}
#endif

}  // namespace
}  // namespace zqw
