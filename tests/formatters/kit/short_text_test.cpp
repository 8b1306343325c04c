// TextLength, by which every ShortText's room is checked at compile time,
// against what a ShortText really holds after the same appends: a count that
// fell short would let the check pass a room too small.

#include "formatters/kit/short_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "formatters/kit/output_text.h"

namespace zqw {
namespace {

TEST(TextLength, CountsWhatAShortTextHolds) {
  for (const std::uint32_t value :
       {0u, 7u, 10u, 99u, 100u, 65535u, 999999999u, 1000000000u, kLargestNumber}) {
    for (std::size_t minWidth = 0; minWidth <= kMostDecimalDigits + 2; ++minWidth) {
      const auto write = [&](auto& text) {
        text.Append("ab");
        text.AppendDecimal(value, minWidth);
        text.Append('.');
        text.AppendDecimal(value);
      };
      ShortText<3 + 2 * kMostDecimalDigits> text;
      write(text);
      TextLength length;
      write(length);
      OutputText output;
      text.AppendTo(output);
      EXPECT_EQ(length.value(), output.size()) << value << " at width " << minWidth;
    }
  }
}

TEST(TextLength, TheLargestNumberHasTheMostDigits) {
  EXPECT_EQ(LongestText([](auto& text) { text.AppendDecimal(kLargestNumber); }),
            std::to_string(kLargestNumber).size());
}

}  // namespace
}  // namespace zqw
