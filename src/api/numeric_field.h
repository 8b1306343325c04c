#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zqw {

enum class NumericBase : int { kDecimal = 10, kHexadecimal = 16 };

// The one rule by which formatters read a number from their input: optional
// leading blanks (space, \t, \n, \v, \f, \r), then one or more digits of the
// base (either case in hexadecimal) running to the end of the text, with a
// value that fits 32 bits. Anything else - a trailing blank, a sign, a "0x"
// prefix, a digit outside the base - is refused (nullopt).
std::optional<std::uint32_t> ReadNumericText(std::string_view text, NumericBase base);

// Reads the slice input[first, first + length) by the rule above. The slice
// must lie inside the input.
inline std::optional<std::uint32_t> ReadNumericField(std::string_view input, std::size_t first,
                                                     std::size_t length, NumericBase base) {
  return ReadNumericText(input.substr(first, length), base);
}

}  // namespace zqw
