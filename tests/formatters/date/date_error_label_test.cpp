// The date error label: where it comes from, when it is read and kept, and
// its first fill when several threads make their first call at once.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date_test_support.h"
#include "support/run_together.h"

namespace zqw::test {
namespace {

std::string LabelIni(std::string_view label) {
  return "[CONFIGURATION]\nDate.ErrorLabel=" + std::string(label) + "\n";
}

void RewriteIni(const StagedPlugin& plugin, std::string_view contents) {
  std::ofstream(plugin.iniPath(), std::ios::binary | std::ios::trunc) << contents;
}

// Each date function with an input whose field is out of range.
struct OutOfRangeDate {
  std::string_view id;
  std::string_view input;
};
constexpr std::array kOutOfRangeDates{
    OutOfRangeDate{"API_DATE_from_JJMMAA_UNM", "200C0F"},
    OutOfRangeDate{"API_DATE_from_JJMMAA_BCD", "051312"},
    OutOfRangeDate{"API_DATE_from_AAMMJJ_BCD", "120300"},
    OutOfRangeDate{"API_DATE_from_AAAAMMJJ_BCD", "20121301"},
    OutOfRangeDate{"API_DATE_from_AAJJJJJJ_ASCII", "30333637"},
};

TEST(DateErrorLabel, ConfiguredLabelTakesThePlaceOfTheDate) {
  const StagedPlugin plugin(LabelIni("Date invalide"));
  for (const auto& [id, input] : kOutOfRangeDates) {
    EXPECT_EQ(plugin.Call(id, input), Ok("Date invalide")) << id;
  }
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_BCD", "050312"), Ok("05 / 03 / 2012"));
}

TEST(DateErrorLabel, DefaultStandsInForAMissingFileSectionOrKey) {
  for (const std::optional<std::string_view> ini :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"[CONFIGURATION]\n"},
        std::optional<std::string_view>{"[CONFIGURATION]\nOther.Label=x\n"},
        std::optional<std::string_view>{"[OTHER]\nDate.ErrorLabel=x\n"}}) {
    const StagedPlugin plugin(ini);
    EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_UNM", "200C0F"), Ok("Undefined label"))
        << (ini ? *ini : "no INI file");
  }
}

// Whichever date function comes first, and whatever its input, it loads the
// label: a later change of the file is not seen.
TEST(DateErrorLabel, FirstDateCallLoadsAndKeepsItEvenWithAWrongLength) {
  for (const OutOfRangeDate& first : kOutOfRangeDates) {
    const std::string_view firstId = first.id;
    const StagedPlugin plugin(LabelIni("Date invalide"));
    EXPECT_EQ(plugin.Call(firstId, ""), Refused(ZQW_ERROR_BAD_LENGTH)) << firstId;
    RewriteIni(plugin, LabelIni("Changed"));
    for (const auto& [id, input] : kOutOfRangeDates) {
      EXPECT_EQ(plugin.Call(id, input), Ok("Date invalide"))
          << "first " << firstId << ", then " << id;
    }
  }
}

TEST(DateErrorLabel, EmptyLabelIsReadAgainUntilTheFileGivesOne) {
  const StagedPlugin plugin(LabelIni(""));
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_UNM", "200C0F"), Ok(""));
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_UNM", "0C0B0F"), Ok("12 / 11 / 2015"));
  EXPECT_EQ(plugin.Call("API_DATE_from_AAJJJJJJ_ASCII", "30303030"), Ok(""));

  RewriteIni(plugin, LabelIni("Date invalide"));
  EXPECT_EQ(plugin.Call("API_DATE_from_AAAAMMJJ_BCD", "20121301"), Ok("Date invalide"));

  RewriteIni(plugin, LabelIni("Changed"));
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_UNM", "200C0F"), Ok("Date invalide"));
}

// Many threads make their first call at once, each a date call: every one
// sees the configured label, never a half-filled or default one. Repeated
// on fresh modules, since each module fills its label only once.
TEST(DateErrorLabel, FirstFillIsSafeWhenThreadsStartTogether) {
  constexpr int kModules = 10;
  constexpr std::size_t kThreads = 16;
  for (int round = 0; round < kModules; ++round) {
    const StagedPlugin plugin(LabelIni("Date invalide"));
    std::vector<CallResult> labels(kThreads);
    std::vector<CallResult> dates(kThreads);
    RunTogether(kThreads, [&](std::size_t i) {
      const auto& [id, input] = kOutOfRangeDates[i % kOutOfRangeDates.size()];
      labels[i] = plugin.Call(id, input);
      dates[i] = plugin.Call("API_DATE_from_AAJJJJJJ_ASCII", "32303435");
    });
    for (std::size_t i = 0; i < kThreads; ++i) {
      EXPECT_EQ(labels[i], Ok("Date invalide")) << "round " << round << ", thread " << i;
      EXPECT_EQ(dates[i], Ok("14 / 02 / 2012")) << "round " << round << ", thread " << i;
    }
  }
}

}  // namespace
}  // namespace zqw::test
