#include "date_text.h"

#include <cstddef>
#include <string_view>

#include "formatters/kit/exact_text.h"

namespace zqw {

namespace {

constexpr std::string_view kSeparator = " / ";

// The length of a date whose numbers fit their widths, "DD / MM / YYYY".
constexpr std::size_t kFittingDateLength = 2 + kSeparator.size() + 2 + kSeparator.size() + 4;

constexpr bool FitsItsWidths(std::uint32_t day, std::uint32_t month, std::uint32_t year) {
  return day < 100 && month < 100 && year < 10000;
}

}  // namespace

void FormatDateText(OutputText& output, std::uint32_t day, std::uint32_t month,
                    std::uint32_t year) {
  const auto write = [&](auto& text) {
    text.AppendDecimal(day, 2);
    text.Append(kSeparator);
    text.AppendDecimal(month, 2);
    text.Append(kSeparator);
    text.AppendDecimal(year, 4);
  };
  // Every date a decoder has checked fits, so its length is known unmeasured.
  if (FitsItsWidths(day, month, year)) [[likely]] {
    TextWriter text(output.ClaimForWrite(kFittingDateLength));
    write(text);
    return;
  }
  WriteExactText(output, write);
}

}  // namespace zqw
