// The five date functions through the exported interface, with the default
// label (no INI file beside the library).

#include <gtest/gtest.h>

#include "date_test_support.h"

namespace zqw::test {
namespace {

const CallResult kLabel = Ok("Undefined label");
constexpr std::int32_t kBadLength = ZQW_ERROR_BAD_LENGTH;
constexpr std::int32_t kUnreadable = ZQW_ERROR_UNREADABLE_FIELD;

class DateFormatters : public SharedPluginSuite<DateFormatters> {};

TEST_F(DateFormatters, JjmmaaUnmReadsBinaryBytes) {
  ExpectCases(plugin(), "API_DATE_from_JJMMAA_UNM",
              {
                  {"0C0B0F", Ok("12 / 11 / 2015")},
                  {"0c0b0f", Ok("12 / 11 / 2015")},
                  {"010100", Ok("01 / 01 / 2000")},
                  {"1F0C63", Ok("31 / 12 / 2099")},
                  {"1f0c63", Ok("31 / 12 / 2099")},
                  {"200C0F", kLabel},  // day 32
                  {"000C0F", kLabel},  // day 0
                  {"1F0D0F", kLabel},  // month 13
                  {"1F000F", kLabel},  // month 0
                  {"0C0B64", kLabel},  // year 100
                  {"0C0BFF", kLabel},  // year 255
                  // The first failing field decides; the fields behind it are never read.
                  {"FF0CZZ", kLabel},
                  {"0C0DZZ", kLabel},
                  {"ZZ0D0F", Refused(kUnreadable)},
                  {"0CZZ0F", Refused(kUnreadable)},
                  {"0C0BZZ", Refused(kUnreadable)},
                  {"1G0B0F", Refused(kUnreadable)},
                  // A leading blank is skipped; a trailing one or a blank field is refused.
                  {" C0B0F", Ok("12 / 11 / 2015")},
                  {"0C0B F", Ok("12 / 11 / 2015")},
                  {"C 0B0F", Refused(kUnreadable)},
                  {"0C  0F", Refused(kUnreadable)},
                  {"0C0B0", Refused(kBadLength)},
                  {"0C0B0F0", Refused(kBadLength)},
                  {"", Refused(kBadLength)},
              });
}

TEST_F(DateFormatters, JjmmaaBcdReadsDecimalDigits) {
  ExpectCases(plugin(), "API_DATE_from_JJMMAA_BCD",
              {
                  {"050312", Ok("05 / 03 / 2012")},
                  {"311299", Ok("31 / 12 / 2099")},
                  {"010100", Ok("01 / 01 / 2000")},
                  {"320312", kLabel},  // day 32
                  {"000312", kLabel},  // day 0
                  {"051312", kLabel},  // month 13
                  {"050012", kLabel},  // month 0
                  {"320A12", kLabel},  // the day decides before the month is read
                  {"0A1312", Refused(kUnreadable)},
                  {"0a0312", Refused(kUnreadable)},
                  {"0503AB", Refused(kUnreadable)},
                  {" 50312", Ok("05 / 03 / 2012")},
                  {"5 0312", Refused(kUnreadable)},
                  {"05031", Refused(kBadLength)},
                  {"0503120", Refused(kBadLength)},
              });
}

TEST_F(DateFormatters, AammjjBcdReadsTheYearFirst) {
  ExpectCases(plugin(), "API_DATE_from_AAMMJJ_BCD",
              {
                  {"120305", Ok("05 / 03 / 2012")},
                  {"991231", Ok("31 / 12 / 2099")},
                  {"000101", Ok("01 / 01 / 2000")},
                  {"121305", kLabel},  // month 13
                  {"120300", kLabel},  // day 0
                  {"120332", kLabel},  // day 32
                  {"12130A", kLabel},  // the month decides before the day is read
                  {"AB1305", Refused(kUnreadable)},
                  {"12AB32", Refused(kUnreadable)},
                  {"12030A", Refused(kUnreadable)},
                  {"12030", Refused(kBadLength)},
                  {"1203050", Refused(kBadLength)},
              });
}

TEST_F(DateFormatters, AaaammjjBcdWritesTheYearAsRead) {
  ExpectCases(plugin(), "API_DATE_from_AAAAMMJJ_BCD",
              {
                  {"20120305", Ok("05 / 03 / 2012")},
                  {"09990101", Ok("01 / 01 / 0999")},
                  {" 9990101", Ok("01 / 01 / 0999")},
                  {"00000101", Ok("01 / 01 / 0000")},
                  {"99991231", Ok("31 / 12 / 9999")},
                  {"20120231", Ok("31 / 02 / 2012")},  // ranges only: 31 February passes
                  {"20121301", kLabel},                // month 13
                  {"20120232", kLabel},                // day 32
                  {"20120200", kLabel},                // day 0
                  {"201213AB", kLabel},                // the month decides before the day is read
                  {"2012AB32", Refused(kUnreadable)},
                  {"ABCD0305", Refused(kUnreadable)},
                  {"2012030", Refused(kBadLength)},
                  {"120305", Refused(kBadLength)},
                  {"201203050", Refused(kBadLength)},
              });
}

TEST_F(DateFormatters, AajjjjjjAsciiCountsDaysFromNewYear) {
  ExpectCases(plugin(), kDayOfYearId,
              {
                  {"32303435", Ok("14 / 02 / 2012")},
                  {"30303031", Ok("01 / 01 / 2010")},
                  {"30303130", Ok("10 / 01 / 2010")},
                  {"32303630", Ok("29 / 02 / 2012")},
                  {"33303630", Ok("01 / 03 / 2013")},
                  {"32313030", Ok("09 / 04 / 2012")},
                  {"31323030", Ok("19 / 07 / 2011")},
                  {"32333636", Ok("31 / 12 / 2012")},
                  {"31333636", Ok("01 / 01 / 2012")},  // day 366 of a common year
                  {"39333635", Ok("31 / 12 / 2019")},
                  {"30303030", kLabel},  // day 0
                  {"30333637", kLabel},  // day 367
                  {"39393939", kLabel},  // day 999
                  // A code that is not that of a digit, on either side of 0-9.
                  {"3A303030", Refused(kUnreadable)},
                  {"3a303030", Refused(kUnreadable)},
                  {"2F303030", Refused(kUnreadable)},
                  {"3232383A", Refused(kUnreadable)},
                  {"323034G5", Refused(kUnreadable)},
                  {"3030303G", Refused(kUnreadable)},  // unreadable beats a day 0 not yet formed
                  {"32 03435", Refused(kUnreadable)},  // " 0" reads as 0, no digit's code
                  {"3230343", Refused(kBadLength)},
                  {"323034350", Refused(kBadLength)},
                  {"", Refused(kBadLength)},
              });
}

// Every year digit and every day number against the oracle's calendar walk.
TEST_F(DateFormatters, AajjjjjjAsciiGivesTheDateNMinusOneDaysAfterNewYear) {
  for (unsigned yearDigit = 0; yearDigit <= 9; ++yearDigit) {
    for (unsigned dayOfYear = 1; dayOfYear <= 366; ++dayOfYear) {
      const auto input = DayOfYearInput(yearDigit, dayOfYear);
      ASSERT_EQ(plugin().Call(kDayOfYearId, input),
                Ok(DateTextAfterNewYear(2010 + yearDigit, dayOfYear - 1)))
          << input;
    }
  }
}

}  // namespace
}  // namespace zqw::test
