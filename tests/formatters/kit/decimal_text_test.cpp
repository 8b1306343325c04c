// AppendDecimal against the plain rule it stands for: the number's decimal
// digits, padded on the left with '0' to the width, and nothing written
// beyond the room it is given.

#include "formatters/kit/decimal_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zqw {
namespace {

std::string Padded(std::uint32_t value, std::size_t minWidth) {
  std::string digits = std::to_string(value);
  if (digits.size() < minWidth) digits.insert(0, minWidth - digits.size(), '0');
  return digits;
}

// Every number of digits, on both sides of each power of ten.
std::vector<std::uint32_t> ValuesAroundPowersOfTen() {
  std::vector<std::uint32_t> values{0, std::numeric_limits<std::uint32_t>::max()};
  for (std::uint64_t power = 10; power <= std::numeric_limits<std::uint32_t>::max(); power *= 10) {
    values.push_back(static_cast<std::uint32_t>(power - 1));
    values.push_back(static_cast<std::uint32_t>(power));
  }
  return values;
}

TEST(AppendDecimal, WritesTheDigitsPaddedToTheWidthWithinItsRoom) {
  constexpr char kUntouched = '#';
  for (const std::uint32_t value : ValuesAroundPowersOfTen()) {
    for (std::size_t minWidth = 1; minWidth <= kMostDecimalDigits; ++minWidth) {
      std::array<char, 2 + kMostDecimalDigits + 2> buffer;
      buffer.fill(kUntouched);
      char* const start = buffer.data() + 2;
      char* const end = AppendDecimal(start, value, minWidth);
      const std::string expected = Padded(value, minWidth);
      ASSERT_EQ(std::string(start, end), expected) << value << " width " << minWidth;
      EXPECT_EQ(buffer[0], kUntouched);
      EXPECT_EQ(buffer[1], kUntouched);
      EXPECT_EQ(buffer[buffer.size() - 2], kUntouched) << "beyond the room: " << value;
      EXPECT_EQ(buffer[buffer.size() - 1], kUntouched) << "beyond the room: " << value;
    }
  }
}

}  // namespace
}  // namespace zqw
