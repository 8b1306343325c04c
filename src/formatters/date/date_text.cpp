#include "date_text.h"

#include <string_view>

#include "date_error_label.h"
#include "formatters/kit/exact_text.h"

namespace zqw {

void FormatDateText(OutputText& output, std::uint32_t day, std::uint32_t month,
                    std::uint32_t year) {
  constexpr std::string_view kSeparator = " / ";
  WriteExactText(output, [&](auto& text) {
    text.AppendDecimal(day, 2);
    text.Append(kSeparator);
    text.AppendDecimal(month, 2);
    text.Append(kSeparator);
    text.AppendDecimal(year, 4);
  });
}

Status RefuseDateLength(ErrorCode& error) {
  // Written first, so that nothing is kept across the load's call.
  error = ErrorCode::kBadLength;
  LoadDateErrorLabel();
  return Status::kFailure;
}

}  // namespace zqw
