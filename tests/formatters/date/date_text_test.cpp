// FormatDateText on both of its ways: numbers that fit their widths, as every
// checked date has, and numbers longer than them, written whole.

#include "formatters/date/date_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace zqw {
namespace {

struct DateTextCase {
  std::uint32_t day;
  std::uint32_t month;
  std::uint32_t year;
  std::string_view text;
};

constexpr std::uint32_t kLargest = std::numeric_limits<std::uint32_t>::max();

TEST(FormatDateText, PadsEachNumberToItsWidthAndWritesLongerOnesWhole) {
  const DateTextCase cases[] = {
      {5, 3, 2012, "05 / 03 / 2012"},
      {31, 12, 999, "31 / 12 / 0999"},
      {0, 0, 0, "00 / 00 / 0000"},
      {99, 99, 9999, "99 / 99 / 9999"},
      {100, 7, 2012, "100 / 07 / 2012"},
      {7, 100, 2012, "07 / 100 / 2012"},
      {7, 3, 10000, "07 / 03 / 10000"},
      {kLargest, kLargest, kLargest, "4294967295 / 4294967295 / 4294967295"},
  };
  for (const DateTextCase& date : cases) {
    OutputText output;
    FormatDateText(output, date.day, date.month, date.year);
    EXPECT_EQ(std::string_view(output), date.text);
    // Exactly the text's room, so that the block is handed out as it stands.
    EXPECT_EQ(output.capacity(), date.text.size()) << date.text;
  }
}

}  // namespace
}  // namespace zqw
