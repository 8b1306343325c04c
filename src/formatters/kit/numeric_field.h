#pragma once

#include <array>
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

// Eight digits of either base always fit 32 bits (FFFFFFFF at most).
inline constexpr std::size_t kDigitsThatFit = 8;

constexpr const std::array<std::uint8_t, 256>& DigitValuesOf(NumericBase base) {
  return base == NumericBase::kHexadecimal ? kHexadecimalDigitValues : kDecimalDigitValues;
}

// Every digit of either base has a value below 16 and kNotADigit has a bit
// above them, so the values of a run of characters or-ed together tell in one
// test whether each of them was a digit.
inline constexpr std::uint32_t kDigitBits = 0x0F;
static_assert((kNotADigit & ~kDigitBits) != 0);

// What a read gives for a refused text, beside a value of 32 bits: the two
// paths of a read pass one integer instead of an optional, which the
// compiler would move through memory where they meet.
inline constexpr std::uint64_t kRefused = std::uint64_t{1} << 32;

// The number that the digits from `first` to `last` (at least one) make in
// `base`, or kRefused at a character that is no digit of it (no sign, no
// prefix). `kTestValue` when the run may be longer than kDigitsThatFit:
// the value is then tested after each digit, in 64 bits, so that one more
// digit behind a value that still fits cannot wrap.
template <bool kTestValue>
std::uint64_t AccumulateDigits(const char* first, const char* last, NumericBase base) {
  const auto radix = static_cast<std::uint32_t>(base);
  std::uint64_t value = 0;
  for (; first != last; ++first) {
    const std::uint32_t digit = DigitValuesOf(base)[static_cast<unsigned char>(*first)];
    if (digit >= radix) return kRefused;
    value = value * radix + digit;
    if (kTestValue && value > std::numeric_limits<std::uint32_t>::max()) return kRefused;
  }
  return value;
}

// The rule below in full, for a text that is not digits alone or holds more
// than kDigitsThatFit characters: out of line, since the fields of
// well-formed inputs never come here.
[[gnu::noinline]] inline std::uint64_t ReadAfterBlanks(std::string_view text, NumericBase base) {
  const char* first = text.data();
  const char* const last = first + text.size();
  while (first != last && IsCLocaleSpace(*first)) ++first;
  if (first == last) return kRefused;  // no digit
  if (text.size() <= kDigitsThatFit) return AccumulateDigits<false>(first, last, base);
  return AccumulateDigits<true>(first, last, base);
}

// A text of one to kDigitsThatFit digits, read without a branch per
// character; any other text by ReadAfterBlanks.
inline std::uint64_t ReadDigitsFirst(std::string_view text, NumericBase base) {
  if (text.empty() || text.size() > kDigitsThatFit) return ReadAfterBlanks(text, base);
  const auto radix = static_cast<std::uint32_t>(base);
  std::uint32_t value = 0;
  std::uint32_t seen = 0;
  for (const char c : text) {
    const std::uint32_t digit = DigitValuesOf(base)[static_cast<unsigned char>(c)];
    seen |= digit;
    value = value * radix + digit;
  }
  if ((seen & ~kDigitBits) != 0) return ReadAfterBlanks(text, base);
  return value;
}

}  // namespace numeric_detail

// The one rule by which formatters read a number from their input: optional
// leading blanks (space, \t, \n, \v, \f, \r), then one or more digits of the
// base (either case in hexadecimal) running to the end of the text, with a
// value that fits 32 bits. Anything else - a trailing blank, a sign, a "0x"
// prefix, a digit outside the base - is refused (nullopt).
//
// Inline: every field of every call comes here, mostly with a base and a
// length known where it is called, for which a field of digits alone costs a
// few instructions.
inline std::optional<std::uint32_t> ReadNumericText(std::string_view text, NumericBase base) {
  const std::uint64_t read = numeric_detail::ReadDigitsFirst(text, base);
  if (read == numeric_detail::kRefused) return std::nullopt;
  return static_cast<std::uint32_t>(read);
}

// Reads the slice input[first, first + length) by the rule above. The slice
// must lie inside the input.
inline std::optional<std::uint32_t> ReadNumericField(std::string_view input, std::size_t first,
                                                     std::size_t length, NumericBase base) {
  return ReadNumericText(input.substr(first, length), base);
}

}  // namespace zqw
