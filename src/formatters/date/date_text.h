#pragma once

#include <cstdint>

#include "formatters/kit/format_handler.h"

namespace zqw {

// Appends the display text of a date, "DD / MM / YYYY": each number padded
// with '0' to its width (2, 2, 4), a longer number written whole.
void FormatDateText(OutputText& output, std::uint32_t day, std::uint32_t month, std::uint32_t year);

// Ends a date call whose input has the wrong length, once the label is
// loaded, as every date call loads it. A call of its own, so that a handler
// that measured the input and found it the wrong length saves no registers.
Status RefuseDateLength(ErrorCode& error);

}  // namespace zqw
