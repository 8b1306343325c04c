#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "decimal_text.h"
#include "format_handler.h"

namespace zqw {

// A short output put together on the stack, then appended to the output text
// in one piece: growing the output text once costs far less than growing it
// by every piece and number. kCapacity covers the longest text the caller
// puts together, counting kMostDecimalDigits for each number; the caller
// checks it with LongestText, since a text written past the room would land
// in the object's own members, where no sanitizer looks.
template <std::size_t kCapacity>
class ShortText {
 public:
  ShortText() = default;
  // A copy would go on writing into the buffer of the original.
  ShortText(const ShortText&) = delete;
  ShortText& operator=(const ShortText&) = delete;

  void Append(std::string_view piece) { end_ = std::ranges::copy(piece, end_).out; }
  void Append(char c) { *end_++ = c; }
  void AppendDecimal(std::uint32_t value, std::size_t minWidth = 1) {
    end_ = zqw::AppendDecimal(end_, value, minWidth);
  }

  void AppendTo(OutputText& output) const {
    output.append({chars_.data(), static_cast<std::size_t>(end_ - chars_.data())});
  }

 private:
  std::array<char, kCapacity> chars_;
  char* end_ = chars_.data();
};

// Counts what a ShortText would hold instead of holding it.
class TextLength {
 public:
  constexpr void Append(std::string_view piece) { length_ += piece.size(); }
  constexpr void Append(char) { ++length_; }
  constexpr void AppendDecimal(std::uint32_t value, std::size_t minWidth = 1) {
    length_ += DecimalWidth(value, minWidth);
  }
  constexpr std::size_t value() const { return length_; }

 private:
  std::size_t length_ = 0;
};

// The largest number a text can be given: the one with the most digits.
inline constexpr std::uint32_t kLargestNumber = std::numeric_limits<std::uint32_t>::max();

// The length of the text that `write` puts together, `write` being called on
// a TextLength at compile time with the largest values its text can hold:
// what a ShortText's room must cover.
template <typename Write>
constexpr std::size_t LongestText(Write write) {
  TextLength length;
  write(length);
  return length.value();
}

}  // namespace zqw
