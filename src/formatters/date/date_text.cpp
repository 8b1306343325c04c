/*
 * Builds a date's text in a fixed-size local buffer, then appends it to the output; a compile-time
 * run of the same writer checks the buffer's size.
 */
#include "date_text.h"

#include <cstddef>
#include <string_view>

#include "formatters/kit/short_text.h"

namespace zqw {

namespace {

constexpr std::string_view kSeparator = " / ";

// Writes "DD / MM / YYYY" into a ShortText, or into a TextLength to measure it.
template <typename Text>
constexpr void WriteDateText(Text& text, std::uint32_t day, std::uint32_t month,
                             std::uint32_t year) {
  text.AppendDecimal(day, 2);
  text.Append(kSeparator);
  text.AppendDecimal(month, 2);
  text.Append(kSeparator);
  text.AppendDecimal(year, 4);
}

// The padding widths are minimums, so each number counts at its longest, plus 6 characters of
// separators.
constexpr std::size_t kDateTextRoom = 3 * kMostDecimalDigits + 2 * kSeparator.size();
// Stops the build if WriteDateText changes and the room does not.
static_assert(LongestText([](auto& text) {
                WriteDateText(text, kLargestNumber, kLargestNumber, kLargestNumber);
              }) == kDateTextRoom);

}  // namespace

void FormatDateText(OutputText& output, std::uint32_t day, std::uint32_t month,
                    std::uint32_t year) {
  ShortText<kDateTextRoom> text;
  // No range check here: 5, 3, 2024 give "05 / 03 / 2024".
  WriteDateText(text, day, month, year);
  text.AppendTo(output);
}

}  // namespace zqw
