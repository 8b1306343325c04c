#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "date_functions.h"
#include "date_text.h"
#include "formatters/kit/numeric_field.h"

namespace zqw {
namespace {

constexpr std::size_t kInputLength = 8;  // four ASCII codes, two hexadecimal digits each
constexpr std::uint32_t kFirstYear = 2010;
constexpr std::uint32_t kDaysInLongestYear = 366;

// The digit whose ASCII code is `code`, or a value above 9 for any other
// code (the subtraction wraps below '0').
constexpr std::uint32_t DigitOfCode(std::uint32_t code) {
  return code - std::uint32_t{'0'};
}

// The date `daysLater` days after 1 January of `year` (rolling into the next
// year), on the civil calendar rather than local time, so that no time zone,
// daylight-saving rule or shared C run-time state can shift it.
std::chrono::year_month_day DateAfterNewYear(std::uint32_t year, std::uint32_t daysLater) {
  namespace chrono = std::chrono;
  const chrono::sys_days newYear{chrono::year{static_cast<int>(year)} / chrono::January / 1};
  return chrono::year_month_day{newYear + chrono::days{static_cast<chrono::days::rep>(daysLater)}};
}

// The date that `fixedLengthInput`, of kInputLength characters, holds. Out of
// line, so that a call refused for its length sets up no frame for it.
[[gnu::noinline, gnu::flatten]] Status FormatDayOfYearDate(const char* fixedLengthInput,
                                                           OutputText& output, ErrorCodeOut error) {
  const std::string* errorLabel = LoadDateErrorLabel();
  const std::string_view input(fixedLengthInput, kInputLength);

  // The year digit, then the hundreds, tens and units of the day number.
  std::array<std::uint32_t, 4> digits{};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto code = ReadNumericField(input, 2 * i, 2, NumericBase::kHexadecimal);
    if (!code || DigitOfCode(*code) > 9) return Refuse(error, ErrorCode::kUnreadableField);
    digits[i] = DigitOfCode(*code);
  }

  const std::uint32_t year = kFirstYear + digits[0];
  const std::uint32_t dayOfYear = 100 * digits[1] + 10 * digits[2] + digits[3];
  // Unsigned: day 0 wraps above the limit too.
  if (dayOfYear - 1 >= kDaysInLongestYear) return ShowDateErrorLabel(errorLabel, output, error);

  const auto date = DateAfterNewYear(year, dayOfYear - 1);
  FormatDateText(output, static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                 static_cast<std::uint32_t>(static_cast<int>(date.year())));
  return Succeed(error);
}

}  // namespace

Status HandleDayOfYearDate(const char* input, OutputText& output, ErrorCodeOut error) {
  if (!HasLength<kInputLength>(input)) return RefuseDateLength(error);
  return FormatDayOfYearDate(input, output, error);
}

}  // namespace zqw
