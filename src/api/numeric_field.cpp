#include "numeric_field.h"

#include <array>
#include <cstdint>
#include <limits>

namespace zqw {
namespace {

// The white space of the C locale, whatever locale the host has set.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of each byte as a digit (either case for 10 to 15), kNotADigit
// for a byte that is none: one load per character.
constexpr std::uint8_t kNotADigit = 0xFF;
constexpr auto kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotADigit);
  for (std::uint8_t value = 0; value < 16; ++value) {
    values[static_cast<unsigned char>("0123456789ABCDEF"[value])] = value;
    values[static_cast<unsigned char>("0123456789abcdef"[value])] = value;
  }
  return values;
}();

}  // namespace

std::optional<std::uint32_t> ReadNumericText(std::string_view text, NumericBase base) {
  const char* first = text.data();
  const char* const last = first + text.size();
  while (first != last && IsBlank(*first)) ++first;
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

}  // namespace zqw
