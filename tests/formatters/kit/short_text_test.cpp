// TextLength, by which every ShortText's room is checked at compile time,
// against the length of the same text written the plain way: a count that
// fell short would let the check pass a room too small.

#include "formatters/kit/short_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zqw {
namespace {

// `value` in decimal, padded with '0' to `minWidth` digits (at most ten).
std::string PaddedDecimal(std::uint32_t value, std::size_t minWidth) {
  std::string digits = std::to_string(value);
  const std::size_t width = std::min<std::size_t>(minWidth, 10);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

TEST(TextLength, CountsWhatTheAppendsWrite) {
  for (const std::uint32_t value :
       {0u, 7u, 10u, 99u, 100u, 65535u, 999999999u, 1000000000u, kLargestNumber}) {
    for (std::size_t minWidth = 1; minWidth <= 12; ++minWidth) {
      TextLength length;
      length.Append("ab");
      length.AppendDecimal(value, minWidth);
      length.Append('.');
      length.AppendDecimal(value);
      const std::string text = "ab" + PaddedDecimal(value, minWidth) + "." + std::to_string(value);
      EXPECT_EQ(length.value(), text.size()) << value << " at width " << minWidth;
    }
  }
}

TEST(TextLength, TheLargestNumberHasTheMostDigits) {
  EXPECT_EQ(LongestText([](auto& text) { text.AppendDecimal(kLargestNumber); }),
            std::to_string(kLargestNumber).size());
}

}  // namespace
}  // namespace zqw
