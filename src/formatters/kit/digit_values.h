#pragma once

#include <array>
#include <cstdint>

namespace zqw {

// What a digit table gives for a byte that is no digit of it.
inline constexpr std::uint8_t kNotADigit = 0xFF;

namespace digit_detail {

// The value of each byte as a digit of `radix` (upper case always for 10 to
// 15, lower case too when `lowerCase`), kNotADigit for any other byte: one
// load per character wherever a digit is read.
constexpr std::array<std::uint8_t, 256> DigitValues(std::uint8_t radix, bool lowerCase) {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotADigit);
  for (std::uint8_t value = 0; value < radix; ++value) {
    values[static_cast<unsigned char>("0123456789ABCDEF"[value])] = value;
    if (lowerCase) values[static_cast<unsigned char>("0123456789abcdef"[value])] = value;
  }
  return values;
}

}  // namespace digit_detail

// Hexadecimal digits, either case for 10 to 15, and decimal digits: the
// digits of numbers (ReadNumericText). The upper-case hexadecimal digits
// alone are those of which the injector code's keys are made.
inline constexpr auto kHexadecimalDigitValues = digit_detail::DigitValues(16, true);
inline constexpr auto kDecimalDigitValues = digit_detail::DigitValues(10, false);
inline constexpr auto kUpperCaseDigitValues = digit_detail::DigitValues(16, false);

}  // namespace zqw
