// OutputText against std::string doing the same, across its first block,
// its growths and far beyond; the blocks it takes and gives back; and the
// NUL-terminated block it hands over, its own or a copy.

#include "formatters/kit/output_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "support/block_size.h"

#ifndef _WIN32
#include "allocation_probe.h"
#endif

namespace zqw {
namespace {

// A length for the first block of a sequence, which the steps then cross.
constexpr std::size_t kFirst = 256;

// `length` characters that differ from their neighbours, so that a character
// lost, doubled or moved shows.
std::string Pattern(std::size_t length, std::size_t seed = 0) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i + seed) % 26);
  return text;
}

// One operation of a formatter, done to the text under test and to a
// std::string model alike. For resize and overwrite, the characters they
// leave unwritten are then written, as every caller does.
struct Step {
  enum Kind { kPushBack, kAppend, kAssign, kReserve, kResize, kClaimForWrite } kind;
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
      case kClaimForWrite:
        piece.copy(text.ClaimForWrite(length), piece.size());
        model = piece;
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
    {"CharactersOneByOneThroughManyGrowths", {{Step::kPushBack, kFirst + 44}}},
    {"ExactlyTheFirstBlockThenOneMore",
     {{Step::kAppend, kFirst}, {Step::kPushBack, 1}, {Step::kAppend, 3}}},
    {"PiecesAcrossTheFirstBlockAndTwoGrowths",
     {{Step::kAppend, kFirst - 6}, {Step::kAppend, 10}, {Step::kAppend, 2 * kFirst + 30}}},
    {"AssignLongerThenShorter",
     {{Step::kAppend, 100}, {Step::kAssign, kFirst + 1}, {Step::kAssign, 5}, {Step::kAppend, 7}}},
    {"AssignTheEmptyText", {{Step::kAppend, 9}, {Step::kAssign, 0}, {Step::kPushBack, 2}}},
    {"ReserveKeepsWhatIsWritten",
     {{Step::kAppend, 10}, {Step::kReserve, 4 * kFirst}, {Step::kAppend, 3 * kFirst}}},
    {"ReserveBelowTheSizeChangesNothing",
     {{Step::kAppend, kFirst + 20}, {Step::kReserve, 3}, {Step::kPushBack, 1}}},
    {"ResizeGrowsToAMillionKeepingThePrefixThenShrinks",
     {{Step::kAppend, 2}, {Step::kResize, 1'000'000}, {Step::kResize, 3}, {Step::kAppend, 4}}},
    {"ClaimLongerThenShorterThenAppend",
     {{Step::kAppend, 10},
      {Step::kClaimForWrite, kFirst + 5},
      {Step::kClaimForWrite, 3},
      {Step::kAppend, 2 * kFirst}}},
    {"ResizeUpAndBackAsATemplateDoes",
     {{Step::kResize, kFirst - 10}, {Step::kResize, kFirst + 40}, {Step::kResize, 20}}},
};

INSTANTIATE_TEST_SUITE_P(Operations, OutputTextSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& row) { return std::string(row.param.name); });

// Each first growth takes exactly the room asked for, and later ones double
// it, whichever operation makes them.
TEST(OutputTextRoom, TheFirstBlockIsExactlyWhatIsAskedForAndLaterOnesDouble) {
  const std::string piece = Pattern(kFirst);
  struct Growth {
    const char* name;
    void (*grow)(OutputText&, std::string_view);
  };
  const Growth growths[] = {
      {"append", [](OutputText& text, std::string_view p) { text.append(p); }},
      {"assign", [](OutputText& text, std::string_view p) { text.assign(p); }},
      {"resize", [](OutputText& text, std::string_view p) { text.resize(p.size()); }},
      {"reserve", [](OutputText& text, std::string_view p) { text.reserve(p.size()); }},
  };
  for (const Growth& growth : growths) {
    OutputText text;
    EXPECT_EQ(text.capacity(), 0u) << growth.name;
    growth.grow(text, piece);
    EXPECT_EQ(text.capacity(), kFirst) << growth.name;
    text.resize(kFirst);
    text.push_back('x');
    EXPECT_EQ(text.capacity(), 2 * kFirst) << growth.name;
  }
}

// Makes `text`, which is empty, hold `characters` in a block with room for
// `capacity`.
void Fill(OutputText& text, std::size_t capacity, std::string_view characters) {
  text.reserve(capacity);
  text.append(characters);
  ASSERT_EQ(text.capacity(), capacity);
}

TEST(OutputTextHandOver, AnExactBlockIsHandedOverAsItStands) {
  const std::string characters = Pattern(kFirst);
  OutputText text;
  Fill(text, kFirst, characters);
  const char* const own = text.data();
  char* const block = text.TakeNulTerminated();
  EXPECT_EQ(block, own);
  EXPECT_EQ(std::string_view(block), characters);
  EXPECT_EQ(text.size(), 0u);
  EXPECT_EQ(text.data(), nullptr);
  ReleaseTextBlock(block);
}

TEST(OutputTextHandOver, SpareRoomUpToTheLimitIsHandedOverZeroed) {
  const std::string characters = Pattern(kFirst);
  constexpr std::size_t kCapacity = kFirst + OutputText::kMostSpareRoom;
  OutputText text;
  // The spare room first holds characters, so that zeroing it shows.
  Fill(text, kCapacity, Pattern(kCapacity));
  text.assign(characters);
  const char* const own = text.data();
  char* const block = text.TakeNulTerminated();
  EXPECT_EQ(block, own);
  EXPECT_EQ(std::string_view(block, kCapacity + 1),
            characters + std::string(OutputText::kMostSpareRoom + 1, '\0'));
  ReleaseTextBlock(block);
}

TEST(OutputTextHandOver, ARoomierBlockIsCopiedToTheTextsLength) {
  const std::string characters = Pattern(kFirst);
  OutputText text;
  Fill(text, kFirst + OutputText::kMostSpareRoom + 1, characters);
  const char* const own = text.data();
  char* const block = text.TakeNulTerminated();
  EXPECT_NE(block, own);
  EXPECT_EQ(std::string_view(block), characters);
  EXPECT_GE(test::BlockSize(block), kFirst + 1);
  EXPECT_LE(test::BlockSize(block), kFirst + 1 + test::AllocatorRounding(kFirst + 1));
  ReleaseTextBlock(block);
}

TEST(OutputTextHandOver, TheEmptyTextGivesAnEmptyBlock) {
  for (const bool withBlock : {false, true}) {
    OutputText text;
    if (withBlock) text.reserve(3);
    char* const block = text.TakeNulTerminated();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], '\0');
    ReleaseTextBlock(block);
  }
}

#ifndef _WIN32
using host::AllocationProbe;

// The probe sees the text's blocks through the C library's malloc, which a
// sanitizer keeps for its own allocator.
#define SKIP_WHERE_THE_PROBE_CANNOT_SEE_MALLOC()                                       \
  if (!AllocationProbe::SeesCLibraryAllocations()) {                                   \
    GTEST_SKIP() << "under a sanitizer the probe does not see the C library's malloc"; \
  }

TEST(OutputTextMemory, ALongerTextReleasesEveryBlockItTook) {
  SKIP_WHERE_THE_PROBE_CANNOT_SEE_MALLOC();
  AllocationProbe probe;
  {
    OutputText text;
    for (std::size_t i = 0; i < 20 * kFirst; ++i) text.push_back('y');
    // Doubling from one character: 14 blocks for 5,120, not one per character.
    EXPECT_GE(probe.allocations(), 1u);
    EXPECT_LE(probe.allocations(), 14u);
  }
  EXPECT_EQ(probe.live(), 0);
}

TEST(OutputTextMemory, AGrowthWithoutMemoryThrowsAndLeavesTheTextAsItWas) {
  SKIP_WHERE_THE_PROBE_CANNOT_SEE_MALLOC();
  const std::string held = Pattern(kFirst);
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

TEST(OutputTextMemory, AHandOverWithoutMemoryThrowsAndLeavesTheTextAsItWas) {
  SKIP_WHERE_THE_PROBE_CANNOT_SEE_MALLOC();
  const std::string characters = Pattern(kFirst);
  AllocationProbe probe;
  {
    OutputText text;
    Fill(text, 2 * kFirst, characters);
    probe.FailAllocation(1);
    EXPECT_THROW(text.TakeNulTerminated(), std::bad_alloc);
    EXPECT_EQ(std::string_view(text), characters);
    EXPECT_EQ(text.capacity(), 2 * kFirst);
    char* const block = text.TakeNulTerminated();  // the next allocation succeeds
    EXPECT_EQ(std::string_view(block), characters);
    ReleaseTextBlock(block);
  }
  EXPECT_EQ(probe.live(), 0);
}
#endif

}  // namespace
}  // namespace zqw
