#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zqw {

// The most digits of a 32-bit number, 4294967295, and the widest padding:
// the room AppendDecimal needs for one number.
inline constexpr std::size_t kMostDecimalDigits = 10;

// How many digits `value` has in decimal.
constexpr std::size_t DecimalLength(std::uint32_t value) {
  std::size_t length = 1;
  // Compared with the powers of ten rather than divided, which costs more.
  for (std::uint64_t power = 10; value >= power; power *= 10) ++length;
  return length;
}

// Appends `value` in decimal at `end`, right-aligned and padded on the left
// with '0' up to `minWidth` characters (at most kMostDecimalDigits; a longer
// number is written whole), and returns the new end. `end` has
// kMostDecimalDigits characters of room; what lies beyond the new end is
// scratch.
//
// The number goes into a character buffer rather than into an output text: a
// text put together in a buffer and appended in one piece costs far less than
// an output text grown by every piece and number.
inline char* AppendDecimal(char* end, std::uint32_t value, std::size_t minWidth = 1) {
  const std::size_t length = DecimalLength(value);
  // The room is filled with '0' at once, a fill of a constant size being a
  // couple of moves where one of the padding's own size is a library call;
  // the digits then go behind the padding that the width asks for.
  std::memset(end, '0', kMostDecimalDigits);
  if (length < minWidth) end += std::min(minWidth, kMostDecimalDigits) - length;
  return std::to_chars(end, end + length, value).ptr;
}

}  // namespace zqw
