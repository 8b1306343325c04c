#include "date_text.h"

#include <string_view>

#include "formatters/kit/short_text.h"

namespace zqw {

namespace {
constexpr std::string_view kSeparator = " / ";
}  // namespace

void FormatDateText(OutputText& output, std::uint32_t day, std::uint32_t month,
                    std::uint32_t year) {
  ShortText<3 * kMostDecimalDigits + 2 * kSeparator.size()> text;
  text.AppendDecimal(day, 2);
  text.Append(kSeparator);
  text.AppendDecimal(month, 2);
  text.Append(kSeparator);
  text.AppendDecimal(year, 4);
  text.AppendTo(output);
}

}  // namespace zqw
