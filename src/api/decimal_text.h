#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "format_handler.h"

namespace zqw {

// Appends `value` in decimal, right-aligned and padded on the left with '0' up
// to `minWidth` characters; a longer number is written whole.
inline void AppendDecimal(OutputText& output, std::uint32_t value, std::size_t minWidth = 1) {
  std::array<char, 10> digits;  // 4294967295 has ten digits
  const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto length = static_cast<std::size_t>(end - digits.data());
  if (length < minWidth) output.append(minWidth - length, '0');
  output.append(digits.data(), length);
}

}  // namespace zqw
