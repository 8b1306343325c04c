#pragma once

#include "formatters/kit/format_handler.h"

namespace zqw {

// The registered duration functions: each loads the three templates, then
// fills its own with the numbers it reads from the input.

// "API_TEMPS_ECOULE_7OCTETS": 14 hexadecimal digits holding three counters,
// years (1 byte), days (2 bytes) and seconds (4 bytes).
Status HandleElapsedTime(const char* input, OutputText& output, ErrorCodeOut error);

// "API_TEMPS_JJHHMMSS_4OCTETS": 8 hexadecimal digits, a count of seconds shown
// as days, hours, minutes and seconds.
Status HandleDayTime(const char* input, OutputText& output, ErrorCodeOut error);

// "API_MIN_SEC_2OCTETS": 4 hexadecimal digits, a count of seconds shown as
// minutes and seconds.
Status HandleMinSec(const char* input, OutputText& output, ErrorCodeOut error);

}  // namespace zqw
