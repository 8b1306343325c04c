#pragma once

#include <cstdint>

#include "formatters/kit/format_handler.h"

namespace zqw {

// Appends the display text of a date, "DD / MM / YYYY": each number padded
// with '0' to its width (2, 2, 4), a longer number written whole.
void FormatDateText(OutputText& output, std::uint32_t day, std::uint32_t month, std::uint32_t year);

}  // namespace zqw
