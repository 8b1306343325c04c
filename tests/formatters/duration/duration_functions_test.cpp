// The three duration functions through the library's exports, with their
// templates in an INI file beside it as a user configures them.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/run_together.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

constexpr std::string_view kElapsedTime = "API_TEMPS_ECOULE_7OCTETS";
constexpr std::string_view kDayTime = "API_TEMPS_JJHHMMSS_4OCTETS";
constexpr std::string_view kMinSec = "API_MIN_SEC_2OCTETS";

// The three templates, each in the INI section named after its function.
struct Templates {
  std::string_view elapsedTime;
  std::string_view dayTime;
  std::string_view minSec;
};

std::string TemplateSection(std::string_view function, std::string_view label) {
  std::string section = "[";
  section.append(function).append("]\nLabel=").append(label).append("\n");
  return section;
}

std::string IniFile(const Templates& templates) {
  return TemplateSection(kElapsedTime, templates.elapsedTime) +
         TemplateSection(kDayTime, templates.dayTime) + TemplateSection(kMinSec, templates.minSec);
}

void RewriteIni(const StagedPlugin& plugin, const Templates& templates) {
  std::ofstream(plugin.iniPath(), std::ios::binary | std::ios::trunc) << IniFile(templates);
}

constexpr Templates kClockTemplates{"$YEARS$ y $DAYS$ d $HOURS$:$MINUTES$:$SECONDS$",
                                    "$DAYS$ d $HOURS$:$MINUTES$:$SECONDS$", "$MINUTES$:$SECONDS$"};

class ClockTemplates : public SharedPluginSuite<ClockTemplates> {
 public:
  static std::string Ini() { return IniFile(kClockTemplates); }
};

TEST_F(ClockTemplates, ElapsedTimeShowsItsThreeCountersAsTheyStand) {
  ExpectCases(plugin(), {
                            {kElapsedTime, "01000A0001E240", Ok("1 y 10 d 34:17:36")},
                            {kElapsedTime, "00000000000000", Ok("0 y 0 d 00:00:00")},
                            {kElapsedTime, "0200010000003C", Ok("2 y 1 d 00:01:00")},
                            {kElapsedTime, "00000000000E10", Ok("0 y 0 d 01:00:00")},
                            {kElapsedTime, "0A00000036EE80", Ok("10 y 0 d 1000:00:00")},
                            {kElapsedTime, "FFFFFFFFFFFFFF", Ok("255 y 65535 d 1193046:28:15")},
                            {kElapsedTime, "ffffffffffffff", Ok("255 y 65535 d 1193046:28:15")},
                        });
}

TEST_F(ClockTemplates, ElapsedTimeReadsEachFieldOnItsOwn) {
  ExpectCases(plugin(), {
                            // A blank before a field's digits is skipped...
                            {kElapsedTime, "01 00A0001E240", Ok("1 y 10 d 34:17:36")},
                            {kElapsedTime, " 1000A    E240", Ok("1 y 10 d 16:05:20")},
                            // ...one after a digit of its field is not.
                            {kElapsedTime, "0100 A0001E240", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kElapsedTime, "1 000A0001E240", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kElapsedTime, "01000A0001E24 ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kElapsedTime, "01000A0001E24G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kElapsedTime, "0G000A0001E240", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kElapsedTime, "01000A0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
                            {kElapsedTime, "01000A0001E2400", Refused(ZQW_ERROR_BAD_LENGTH)},
                            {kElapsedTime, "", Refused(ZQW_ERROR_BAD_LENGTH)},
                        });
}

TEST_F(ClockTemplates, DayTimeSplitsOneCountOfSeconds) {
  ExpectCases(plugin(), {
                            {kDayTime, "0001E240", Ok("1 d 10:17:36")},
                            {kDayTime, "00000000", Ok("0 d 00:00:00")},
                            {kDayTime, "00015180", Ok("1 d 00:00:00")},
                            {kDayTime, "0001517F", Ok("0 d 23:59:59")},
                            {kDayTime, "00000E10", Ok("0 d 01:00:00")},
                            {kDayTime, "FFFFFFFF", Ok("49710 d 06:28:15")},
                            {kDayTime, "ffffffff", Ok("49710 d 06:28:15")},
                            {kDayTime, "  01E240", Ok("1 d 10:17:36")},
                            {kDayTime, "01E240  ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kDayTime, "0001 240", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kDayTime, "0001E24G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kDayTime, "        ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kDayTime, "0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
                            {kDayTime, "0001E2400", Refused(ZQW_ERROR_BAD_LENGTH)},
                        });
}

TEST_F(ClockTemplates, MinSecKeepsTheMinutesWhole) {
  ExpectCases(plugin(), {
                            {kMinSec, "0000", Ok("00:00")},
                            {kMinSec, "0009", Ok("00:09")},
                            {kMinSec, "003C", Ok("01:00")},
                            {kMinSec, "0077", Ok("01:59")},
                            {kMinSec, "0E10", Ok("60:00")},
                            {kMinSec, "FFFF", Ok("1092:15")},
                            {kMinSec, "   F", Ok("00:15")},
                            {kMinSec, "F   ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kMinSec, "0G3C", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                            {kMinSec, "003C0", Refused(ZQW_ERROR_BAD_LENGTH)},
                            {kMinSec, "03C", Refused(ZQW_ERROR_BAD_LENGTH)},
                        });
}

// Each function fills the first occurrence of each of its placeholders, one
// after the other, in a text that already holds the earlier values.
struct PlaceholderCase {
  std::string_view function;
  std::string_view label;
  std::string_view input;
  std::string_view output;
};

TEST(DurationPlaceholders, FirstOccurrenceOnlyEachSearchSeeingTheEarlierValues) {
  const PlaceholderCase cases[] = {
      // A repeated placeholder: only the first is filled.
      {kElapsedTime, "$SECONDS$ s, $MINUTES$ min, $SECONDS$", "00000000000E3D",
       "45 s, 00 min, $SECONDS$"},
      {kDayTime, "$YEARS$/$DAYS$ $DAYS$", "0001E240", "$YEARS$/1 $DAYS$"},
      // A dollar sign shared by two placeholders goes to the one filled first.
      {kElapsedTime, "$DAYS$YEARS$", "01000A0001E240", "$DAYS1"},
      {kMinSec, "$HOURS$MINUTES$", "003C", "$HOURS01"},
      // Placeholders a function does not fill stay as they stand; matching
      // is exact, case included.
      {kMinSec, "$YEARS$ $DAYS$ $HOURS$ $MINUTES$:$SECONDS$", "0077",
       "$YEARS$ $DAYS$ $HOURS$ 01:59"},
      {kElapsedTime, "$hours$ $Hours$ $HOURS$", "00000000000E10", "$hours$ $Hours$ 01"},
      // Without placeholders the template is the output.
      {kDayTime, "no time", "0001E240", "no time"},
  };
  for (const auto& [function, label, input, output] : cases) {
    const StagedPlugin plugin(TemplateSection(function, label));
    EXPECT_EQ(plugin.Call(function, input), Ok(std::string(output))) << function << ": " << label;
  }
}

// Templates longer than the room an output text has inside it, with the
// placeholders near their end and the largest values: the room made for the
// numbers must be there when the text has already moved to the heap.
TEST(DurationTemplates, LongerThanTheOutputsInlineRoomWithPlaceholdersNearTheEnd) {
  struct LongCase {
    std::string_view function;
    std::string_view placeholders;
    std::string_view input;
    std::string_view values;
  };
  const LongCase cases[] = {
      {kElapsedTime, "$YEARS$ y $DAYS$ d $HOURS$:$MINUTES$:$SECONDS$.", "FFFFFFFFFFFFFF",
       "255 y 65535 d 1193046:28:15."},
      {kDayTime, "$DAYS$ d $HOURS$:$MINUTES$:$SECONDS$.", "FFFFFFFF", "49710 d 06:28:15."},
      {kMinSec, "$MINUTES$:$SECONDS$.", "FFFF", "1092:15."},
  };
  for (const std::size_t length : {std::size_t{300}, std::size_t{1000}}) {
    for (const auto& [function, placeholders, input, values] : cases) {
      // Characters that differ from their neighbours, so that one lost or
      // moved shows.
      std::string lead;
      while (lead.size() + placeholders.size() < length) {
        lead += static_cast<char>('a' + lead.size() % 26);
      }
      const std::string label = lead + std::string(placeholders);
      ASSERT_EQ(label.size(), length);
      const StagedPlugin plugin(TemplateSection(function, label));
      EXPECT_EQ(plugin.Call(function, input), Ok(lead + std::string(values)))
          << function << " with a template of " << length << " characters";
    }
  }
}

TEST(DurationTemplates, WithoutIniFileEveryTemplateIsUndefinedLabel) {
  const StagedPlugin plugin;
  ExpectCases(plugin, {
                          {kElapsedTime, "01000A0001E240", Ok("Undefined label")},
                          {kDayTime, "0001E240", Ok("Undefined label")},
                          {kMinSec, "003C", Ok("Undefined label")},
                          // The input is checked all the same.
                          {kElapsedTime, "01000A0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
                          {kDayTime, "0001E24G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                          {kMinSec, "03C", Refused(ZQW_ERROR_BAD_LENGTH)},
                      });
}

// Whichever duration function comes first with an input of the wrong
// length, it loads all three templates: a later change of the file is not
// seen.
TEST(DurationTemplates, FirstDurationCallLoadsAllThreeEvenWhenRefused) {
  const std::pair<std::string_view, std::string_view> kShortInputs[] = {
      {kElapsedTime, "01000A0001E24"}, {kDayTime, "0001E24"}, {kMinSec, "03C"}};
  for (const auto& [firstId, shortInput] : kShortInputs) {
    SCOPED_TRACE(std::string(firstId));
    const StagedPlugin plugin(IniFile(kClockTemplates));
    EXPECT_EQ(plugin.Call(firstId, shortInput), Refused(ZQW_ERROR_BAD_LENGTH));
    RewriteIni(plugin, {"changed", "changed", "changed"});
    ExpectCases(plugin, {
                            {kElapsedTime, "01000A0001E240", Ok("1 y 10 d 34:17:36")},
                            {kDayTime, "0001E240", Ok("1 d 10:17:36")},
                            {kMinSec, "003C", Ok("01:00")},
                        });
  }
}

TEST(DurationTemplates, EmptyTemplateGivesEmptyTextAndIsReadAgainAtEachCall) {
  const StagedPlugin plugin(IniFile({"", "", ""}));
  ExpectCases(plugin, {
                          {kElapsedTime, "01000A0001E240", Ok("")},
                          {kDayTime, "0001E240", Ok("")},
                          {kMinSec, "003C", Ok("")},
                          {kMinSec, "0G3C", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                      });
  // Any duration call reads the still empty templates again, its own and
  // the two others.
  RewriteIni(plugin, {"", "$DAYS$ d", "$SECONDS$ s"});
  EXPECT_EQ(plugin.Call(kElapsedTime, "01000A0001E240"), Ok(""));
  RewriteIni(plugin, kClockTemplates);
  ExpectCases(plugin, {
                          {kElapsedTime, "01000A0001E240", Ok("1 y 10 d 34:17:36")},
                          {kDayTime, "0001E240", Ok("1 d")},
                          {kMinSec, "003C", Ok("00 s")},
                      });
}

// One template configured empty, the others not: every call of each
// function, the second as the first, gives its own template.
TEST(DurationTemplates, OneEmptyTemplateLeavesTheOthersKeptForEveryCall) {
  const std::array<Templates, 3> oneEmpty{{
      {"", kClockTemplates.dayTime, kClockTemplates.minSec},
      {kClockTemplates.elapsedTime, "", kClockTemplates.minSec},
      {kClockTemplates.elapsedTime, kClockTemplates.dayTime, ""},
  }};
  for (const Templates& templates : oneEmpty) {
    const StagedPlugin plugin(IniFile(templates));
    const auto shown = [](std::string_view label, std::string_view filled) {
      return Ok(std::string(label.empty() ? "" : filled));
    };
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("call " + std::to_string(round + 1) + " with [" +
                   std::string(templates.elapsedTime) + "] [" + std::string(templates.dayTime) +
                   "] [" + std::string(templates.minSec) + "]");
      ExpectCases(plugin, {
                              {kElapsedTime, "01000A0001E240",
                               shown(templates.elapsedTime, "1 y 10 d 34:17:36")},
                              {kDayTime, "0001E240", shown(templates.dayTime, "1 d 10:17:36")},
                              {kMinSec, "003C", shown(templates.minSec, "01:00")},
                          });
    }
  }
}

// The first fill of the templates is made safely by whichever threads make
// their first duration call at the same moment.
TEST(DurationTemplates, ManyThreadsWhoseFirstCallIsADurationCall) {
  const StagedPlugin plugin(IniFile(kClockTemplates));
  const std::array<Case, 3> calls{{
      {kElapsedTime, "01000A0001E240", Ok("1 y 10 d 34:17:36")},
      {kDayTime, "0001E240", Ok("1 d 10:17:36")},
      {kMinSec, "FFFF", Ok("1092:15")},
  }};
  constexpr std::size_t kThreads = 24;
  constexpr std::size_t kCallsPerThread = 60;
  std::vector<std::vector<CallResult>> results(kThreads);
  RunTogether(kThreads, [&](std::size_t t) {
    for (std::size_t i = 0; i < kCallsPerThread; ++i) {
      const Case& call = calls[(t + i) % calls.size()];
      results[t].push_back(plugin.Call(call.function, call.input));
    }
  });
  for (std::size_t t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), kCallsPerThread);
    for (std::size_t i = 0; i < kCallsPerThread; ++i) {
      const Case& call = calls[(t + i) % calls.size()];
      EXPECT_EQ(results[t][i], call.expected) << "thread " << t << ", call " << i;
    }
  }
}

}  // namespace
}  // namespace zqw::test
