#include "date_text.h"

#include <string_view>

#include "api/decimal_text.h"

namespace zqw {

namespace {
constexpr std::string_view kSeparator = " / ";
}  // namespace

void FormatDateText(OutputText& output, std::uint32_t day, std::uint32_t month,
                    std::uint32_t year) {
  AppendDecimal(output, day, 2);
  output.append(kSeparator);
  AppendDecimal(output, month, 2);
  output.append(kSeparator);
  AppendDecimal(output, year, 4);
}

}  // namespace zqw
