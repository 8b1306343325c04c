#pragma once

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

// The registered date functions: each loads the label first, whatever its
// input, then formats.

// The date that the input holds in `kLayout`, or the label in its place when
// the day, the month or the year cannot be a date's. Refuses a wrong length
// (kBadLength) or an unreadable field (kUnreadableField); the first failing
// field decides. Defined, for the four layouts, beside the table of layouts.
template <FixedFieldLayout kLayout>
Status HandleFixedFieldDate(const char* input, OutputText& output, ErrorCodeOut error);

// The date of a year digit and a day-of-year number, stored as four ASCII
// digits given as eight hexadecimal characters, or the label when the day
// number is 0 or more than 366.
Status HandleDayOfYearDate(const char* input, OutputText& output, ErrorCodeOut error);

}  // namespace zqw
