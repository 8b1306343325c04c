// C_ZQWFormattingHexa's injector code against the alphabet's rule: every
// two-byte text (including those a host cannot pass, such as a NUL byte),
// codes written behind what the text held and far longer than it, and the
// memory of a code refused at its last pair.

#include "formatters/hexa/hexa_helper.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "formatters/hexa/injector_alphabet.h"
#include "formatters/kit/output_text.h"

#ifndef _WIN32
#include "allocation_probe.h"
#endif

namespace zqw {
namespace {

using test::InjectorCodeOfPairs;

std::map<std::string, char> ExpectedAlphabet() {
  const std::string symbols = test::InjectorSymbolsByRule();
  std::map<std::string, char> alphabet;
  for (std::size_t n = 0; n < symbols.size(); ++n) alphabet[test::InjectorKey(n)] = symbols[n];
  return alphabet;
}

TEST(FormattingHexa, InjectorCodeOfEveryPairFollowsTheAlphabet) {
  const auto alphabet = ExpectedAlphabet();
  ASSERT_EQ(alphabet.size(), 32u);
  const C_ZQWFormattingHexa hexa;
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const std::string pair{static_cast<char>(high), static_cast<char>(low)};
      OutputText output;
      std::int32_t error = ToHost(ErrorCode::kInternal);
      const Status status = hexa.FormatInjectorCode(pair, output, ErrorCodeOut(error));
      const auto key = alphabet.find(pair);
      if (key == alphabet.end()) {
        ASSERT_EQ(status, Status::kFailure) << "bytes " << high << ", " << low;
        ASSERT_EQ(error, ToHost(ErrorCode::kUnreadableField)) << "bytes " << high << ", " << low;
      } else {
        ASSERT_EQ(status, Status::kOk) << pair;
        ASSERT_EQ(error, ToHost(ErrorCode::kNone)) << pair;
        ASSERT_EQ(output, std::string_view(&key->second, 1)) << pair;
      }
    }
  }
}

// What FormatInjectorCode makes of `input` in a text that holds `before`.
struct InjectorRun {
  Status status;
  std::int32_t error;
  std::string output;
};

InjectorRun FormatInjectorCode(std::string_view before, std::string_view input) {
  OutputText output;
  output.append(before);
  std::int32_t error = ToHost(ErrorCode::kInternal);
  const Status status =
      C_ZQWFormattingHexa().FormatInjectorCode(input, output, ErrorCodeOut(error));
  return {status, error, std::string(output)};
}

// The injector code writes straight into the output text's room, which it
// makes for all its symbols at once.

TEST(FormattingHexa, InjectorSymbolsGoBehindWhatTheTextHeldInAGrownBlock) {
  // Characters that differ from their neighbours, so that one lost or moved
  // shows; the text's block holds them exactly, so the symbols grow it.
  std::string before;
  for (std::size_t i = 0; i < 206; ++i) before += static_cast<char>('a' + i % 26);
  const auto [input, symbols] = InjectorCodeOfPairs(100);
  const InjectorRun run = FormatInjectorCode(before, input);
  EXPECT_EQ(run.status, Status::kOk);
  EXPECT_EQ(run.output, before + symbols);
}

TEST(FormattingHexa, InjectorCodeOfAMillionCharactersGivesHalfAMillionSymbols) {
  const auto [input, symbols] = InjectorCodeOfPairs(500'000);
  const InjectorRun run = FormatInjectorCode({}, input);
  EXPECT_EQ(run.status, Status::kOk);
  EXPECT_EQ(run.error, ToHost(ErrorCode::kNone));
  EXPECT_EQ(run.output, symbols);
}

#ifndef _WIN32
// A refusal at the last pair leaves half a million symbols on the heap,
// which the call discards: the block goes with the text.
TEST(FormattingHexa, TheInjectorCodesPartialOutputIsReleased) {
  if (!host::AllocationProbe::SeesCLibraryAllocations()) {
    GTEST_SKIP() << "under a sanitizer the probe does not see the C library's malloc";
  }
  std::string input = InjectorCodeOfPairs(500'000).input;
  input.replace(input.size() - 2, 2, "20");
  host::AllocationProbe probe;
  {
    OutputText output;
    std::int32_t error = ToHost(ErrorCode::kInternal);
    EXPECT_EQ(C_ZQWFormattingHexa().FormatInjectorCode(input, output, ErrorCodeOut(error)),
              Status::kFailure);
    EXPECT_EQ(error, ToHost(ErrorCode::kUnreadableField));
    EXPECT_EQ(probe.allocations(), 1u) << "the room for all the symbols is made at once";
  }
  EXPECT_EQ(probe.live(), 0);
}
#endif

}  // namespace
}  // namespace zqw
