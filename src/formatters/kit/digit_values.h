#pragma once

#include <array>
#include <cstdint>

namespace zqw {

// What a digit table gives for a byte that is no digit of it.
inline constexpr std::uint8_t kNotADigit = 0xFF;

namespace digit_detail {

// The value of each byte as a hexadecimal digit (upper case always, lower
// case when `lowerCase`), kNotADigit for any other byte: one load per
// character wherever a digit is read.
constexpr std::array<std::uint8_t, 256> DigitValues(bool lowerCase) {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotADigit);
  for (std::uint8_t value = 0; value < 16; ++value) {
    values[static_cast<unsigned char>("0123456789ABCDEF"[value])] = value;
    if (lowerCase) values[static_cast<unsigned char>("0123456789abcdef"[value])] = value;
  }
  return values;
}

}  // namespace digit_detail

// Digits of numbers, either case for 10 to 15 (ReadNumericText), and the
// upper-case digits alone, of which the injector code's keys are made.
inline constexpr auto kDigitValues = digit_detail::DigitValues(true);
inline constexpr auto kUpperCaseDigitValues = digit_detail::DigitValues(false);

}  // namespace zqw
