// WriteExactText claims the room that TextLength counts and lets TextWriter
// fill it without a test: a count that differed from what is written would
// leave characters unwritten or write past the block. Both are held against
// the same text written the plain way.

#include "formatters/kit/exact_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace zqw {
namespace {

// `value` in decimal, padded with '0' to `minWidth` digits (at most ten).
std::string PaddedDecimal(std::uint32_t value, std::size_t minWidth) {
  std::string digits = std::to_string(value);
  const std::size_t width = std::min<std::size_t>(minWidth, 10);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

TEST(WriteExactText, WritesExactlyTheMeasuredText) {
  for (const std::uint32_t value : {0u, 7u, 10u, 99u, 100u, 65535u, 999999999u, 1000000000u,
                                    std::numeric_limits<std::uint32_t>::max()}) {
    for (std::size_t minWidth = 1; minWidth <= 12; ++minWidth) {
      const auto write = [&](auto& text) {
        text.Append("ab");
        text.AppendDecimal(value, minWidth);
        text.Append('.');
        text.AppendDecimal(value);
      };
      const std::string expected =
          "ab" + PaddedDecimal(value, minWidth) + "." + std::to_string(value);
      TextLength length;
      write(length);
      EXPECT_EQ(length.value(), expected.size()) << value << " at width " << minWidth;

      OutputText output;
      WriteExactText(output, write);
      EXPECT_EQ(std::string_view(output), expected) << value << " at width " << minWidth;
      // One block of the text's own size, handed out as it stands.
      EXPECT_EQ(output.capacity(), expected.size());
    }
  }
}

TEST(WriteExactText, ReplacesWhatTheOutputHeld) {
  OutputText output;
  output.append("an earlier, longer text");
  WriteExactText(output, [](auto& text) { text.AppendDecimal(42, 3); });
  EXPECT_EQ(std::string_view(output), "042");
}

}  // namespace
}  // namespace zqw
