#pragma once

#include <string>
#include <string_view>

#include "date_error_label.h"
#include "formatters/kit/format_handler.h"

namespace zqw {

// The four dates stored as three fixed fields. JJ is the day, MM the month,
// AA/AAAA the year, in the order the fields stand in the input; UNM fields
// are binary bytes (read in hexadecimal), BCD fields decimal digits.
enum class FixedFieldLayout {
  kJjmmaaUnm,
  kJjmmaaBcd,
  kAammjjBcd,
  kAaaammjjBcd,
};

// Writes the date that `input` holds in `layout`, or `errorLabel` when a
// field is out of range (see ShowDateErrorLabel for a null one). Refuses a wrong length
// (kBadLength) or an unreadable field (kUnreadableField); the first failing field decides.
Status FormatFixedFieldDate(FixedFieldLayout layout, const std::string* errorLabel,
                            std::string_view input, OutputText& output, ErrorCode& error);

// Writes the date of a year digit and a day-of-year number, stored as four
// ASCII digits given as eight hexadecimal characters, or `errorLabel` when
// the day number is 0 or more than 366.
Status FormatDayOfYearDate(const std::string* errorLabel, std::string_view input,
                           OutputText& output, ErrorCode& error);

// The registered date functions: each loads the label first, whatever its
// input, then formats.
template <FixedFieldLayout kLayout>
Status HandleFixedFieldDate(std::string_view input, OutputText& output, ErrorCode& error) {
  return FormatFixedFieldDate(kLayout, LoadDateErrorLabel(), input, output, error);
}

inline Status HandleDayOfYearDate(std::string_view input, OutputText& output, ErrorCode& error) {
  return FormatDayOfYearDate(LoadDateErrorLabel(), input, output, error);
}

}  // namespace zqw
