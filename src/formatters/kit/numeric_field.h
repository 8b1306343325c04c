#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "digit_values.h"

namespace zqw {

enum class NumericBase : int { kDecimal = 10, kHexadecimal = 16 };

namespace numeric_detail {

// The white space of the C locale, whatever locale the host has set.
constexpr bool IsCLocaleSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace numeric_detail

// The one rule by which formatters read a number from their input: optional
// leading blanks (space, \t, \n, \v, \f, \r), then one or more digits of the
// base (either case in hexadecimal) running to the end of the text, with a
// value that fits 32 bits. Anything else - a trailing blank, a sign, a "0x"
// prefix, a digit outside the base - is refused (nullopt).
//
// Inline: every field of every call comes here, mostly with a base and a
// length known where it is called.
inline std::optional<std::uint32_t> ReadNumericText(std::string_view text, NumericBase base) {
  const char* first = text.data();
  const char* const last = first + text.size();
  while (first != last && numeric_detail::IsCLocaleSpace(*first)) ++first;
  if (first == last) return std::nullopt;  // no digit
  const auto radix = static_cast<std::uint32_t>(base);
  // Wide enough that one more digit behind a value that still fits 32 bits
  // cannot wrap, so the value is tested once per digit.
  std::uint64_t value = 0;
  for (; first != last; ++first) {
    const std::uint32_t digit = kDigitValues[static_cast<unsigned char>(*first)];
    if (digit >= radix) return std::nullopt;  // not a digit of the base: no sign, no prefix
    value = value * radix + digit;
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Reads the slice input[first, first + length) by the rule above. The slice
// must lie inside the input.
inline std::optional<std::uint32_t> ReadNumericField(std::string_view input, std::size_t first,
                                                     std::size_t length, NumericBase base) {
  return ReadNumericText(input.substr(first, length), base);
}

}  // namespace zqw
