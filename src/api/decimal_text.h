#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zqw {

// The most digits of a 32-bit number, 4294967295, and the widest padding.
inline constexpr std::size_t kMostDecimalDigits = 10;

// The room AppendDecimal needs at the end of a text for one number.
inline constexpr std::size_t kDecimalRoom = 2 * kMostDecimalDigits;

// Appends `value` in decimal at `end`, right-aligned and padded on the left
// with '0' up to `minWidth` characters (at most kMostDecimalDigits; a longer
// number is written whole), and returns the new end. `end` has kDecimalRoom
// characters of room; what lies beyond the new end is scratch.
//
// The number goes into a character buffer rather than into an output text: a
// text put together in a buffer and appended in one piece costs far less than
// an output text grown by every piece and number.
inline char* AppendDecimal(char* end, std::uint32_t value, std::size_t minWidth = 1) {
  char digits[kMostDecimalDigits];
  const auto length = static_cast<std::size_t>(
      std::to_chars(digits, digits + kMostDecimalDigits, value).ptr - digits);
  // Fills and copies of a constant size are a few moves each, of a size known
  // only now a library call: so ten '0' are written, of which the padding
  // keeps what it needs, and all ten digit bytes, of which `length` count.
  std::memset(end, '0', kMostDecimalDigits);
  if (length < minWidth) end += std::min(minWidth, kMostDecimalDigits) - length;
  std::memcpy(end, digits, kMostDecimalDigits);
  return end + length;
}

}  // namespace zqw
