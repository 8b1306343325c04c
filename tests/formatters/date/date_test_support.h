#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/staged_plugin.h"

namespace zqw::test {

inline constexpr std::string_view kDayOfYearId = "API_DATE_from_AAJJJJJJ_ASCII";

// The input of a year digit and a day number: the hexadecimal codes of their
// four ASCII digits.
inline std::string DayOfYearInput(unsigned yearDigit, unsigned dayOfYear) {
  std::string input;
  for (const unsigned digit : {yearDigit, dayOfYear / 100, dayOfYear / 10 % 10, dayOfYear % 10}) {
    input += '3';
    input += std::to_string(digit);
  }
  return input;
}

inline std::string ZeroPadded(unsigned value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width - std::min(width, digits.size()), '0') + digits;
}

inline unsigned MonthLength(unsigned month, unsigned year) {
  constexpr unsigned kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29u : kMonthLengths[month - 1];
}

// The date `daysLater` days after 1 January of `year`, found by stepping
// through the calendar one day at a time: an oracle that shares nothing with
// the module's closed-form count.
inline std::string DateTextAfterNewYear(unsigned year, unsigned daysLater) {
  unsigned day = 1;
  unsigned month = 1;
  for (; daysLater > 0; --daysLater) {
    if (++day <= MonthLength(month, year)) continue;
    day = 1;
    if (++month <= 12) continue;
    month = 1;
    ++year;
  }
  return ZeroPadded(day, 2) + " / " + ZeroPadded(month, 2) + " / " + ZeroPadded(year, 4);
}

}  // namespace zqw::test
