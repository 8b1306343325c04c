#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zqw {

// The most digits of a 32-bit number, 4294967295, and the widest padding:
// the room AppendDecimal needs for one number.
inline constexpr std::size_t kMostDecimalDigits = 10;

namespace decimal_detail {

// 10^n for n from 0 to kMostDecimalDigits: the numbers of n digits are those
// below kPowersOfTen[n].
inline constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, kMostDecimalDigits + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// "00" to "99": two digits with one load.
inline constexpr auto kDigitPairs = [] {
  std::array<std::array<char, 2>, 100> pairs{};
  for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
    pairs[pair] = {static_cast<char>('0' + pair / 10), static_cast<char>('0' + pair % 10)};
  }
  return pairs;
}();

}  // namespace decimal_detail

constexpr std::size_t DecimalLength(std::uint32_t value) {
  std::size_t length = 1;
  while (value >= decimal_detail::kPowersOfTen[length]) ++length;
  return length;
}

static_assert(DecimalLength(std::numeric_limits<std::uint32_t>::max()) == kMostDecimalDigits,
              "kMostDecimalDigits is the room of the longest number");

// How many characters AppendDecimal writes for `value` and `minWidth`.
constexpr std::size_t DecimalWidth(std::uint32_t value, std::size_t minWidth) {
  minWidth = std::min(minWidth, kMostDecimalDigits);
  // Most numbers fit their width, which one comparison tells.
  return value < decimal_detail::kPowersOfTen[minWidth] ? minWidth : DecimalLength(value);
}

// Writes `value` in decimal at `end`, with leading zeros that make it at
// least `minWidth` characters wide (a width of at most kMostDecimalDigits; a
// longer number is written whole), and returns the new end: exactly
// DecimalWidth(value, minWidth) characters, by which a caller measures its
// room beforehand.
inline char* AppendDecimal(char* end, std::uint32_t value, std::size_t minWidth = 1) {
  const std::size_t width = DecimalWidth(value, minWidth);
  // Two digits at a time from the units backwards (the compiler turns % 100
  // and / 100 into multiplications); a value worn down to zero gives "00",
  // the padding.
  char* next = end + width;
  for (std::size_t pairs = width / 2; pairs != 0; --pairs, value /= 100) {
    next -= 2;
    std::memcpy(next, decimal_detail::kDigitPairs[value % 100].data(), 2);
  }
  if (width % 2 != 0) *end = static_cast<char>('0' + value);
  return end + width;
}

}  // namespace zqw
