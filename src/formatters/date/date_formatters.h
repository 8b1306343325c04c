#pragma once

#include <string>
#include <string_view>

#include "api/format_handler.h"
#include "date_error_label.h"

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

// Decodes `input` in `layout`: its date text, or `label` when a field is out
// of range. Refuses a wrong length (kBadLength) or an unreadable field
// (kUnreadableField); the first failing field decides.
Status DecodeFixedFieldDate(FixedFieldLayout layout, const std::string& label,
                            std::string_view input, OutputText& output, ErrorCode& error);

// Decodes a year digit and a day-of-year number, stored as four ASCII digits
// given as eight hexadecimal characters: the date, or `label` for a day
// number of 0 or above 366.
Status DecodeDayOfYearDate(const std::string& label, std::string_view input, OutputText& output,
                           ErrorCode& error);

// The registered date functions: each loads the label first, whatever its
// input, then decodes.
template <FixedFieldLayout kLayout>
Status FormatFixedFieldDate(std::string_view input, OutputText& output, ErrorCode& error) {
  return DecodeFixedFieldDate(kLayout, LoadDateErrorLabel(), input, output, error);
}

inline Status FormatDayOfYearDate(std::string_view input, OutputText& output, ErrorCode& error) {
  return DecodeDayOfYearDate(LoadDateErrorLabel(), input, output, error);
}

}  // namespace zqw
