#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "digit_values.h"

namespace zqw {

enum class NumericBase : int { kDecimal = 10, kHexadecimal = 16 };

namespace numeric_detail {

// The white space of the C locale, whatever locale the host has set.
constexpr bool IsCLocaleSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Eight digits of either base always fit 32 bits (FFFFFFFF at most).
inline constexpr std::size_t kDigitsThatFit = 8;

// The number that the digits from `first` to `last` (at least one) make in
// `radix`, or nullopt at a character that is no digit of it (no sign, no
// prefix). `kTestValue` when the run may be longer than kDigitsThatFit:
// the value is then tested after each digit, in 64 bits, so that one more
// digit behind a value that still fits cannot wrap.
template <bool kTestValue>
std::optional<std::uint32_t> AccumulateDigits(const char* first, const char* last,
                                              std::uint32_t radix) {
  using Value = std::conditional_t<kTestValue, std::uint64_t, std::uint32_t>;
  Value value = 0;
  for (; first != last; ++first) {
    const std::uint32_t digit = kDigitValues[static_cast<unsigned char>(*first)];
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (kTestValue && value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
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
  // Every field a formatter reads is short enough to need no test of its
  // value, which the compiler sees where the field's length is a constant.
  if (text.size() <= numeric_detail::kDigitsThatFit) {
    return numeric_detail::AccumulateDigits<false>(first, last, radix);
  }
  return numeric_detail::AccumulateDigits<true>(first, last, radix);
}

// Reads the slice input[first, first + length) by the rule above. The slice
// must lie inside the input.
inline std::optional<std::uint32_t> ReadNumericField(std::string_view input, std::size_t first,
                                                     std::size_t length, NumericBase base) {
  return ReadNumericText(input.substr(first, length), base);
}

}  // namespace zqw
