#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decimal_text.h"
#include "output_text.h"

namespace zqw {

// Counts what a TextWriter would write instead of writing it.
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

// Writes pieces one after the other from `start`, with no test of room: the
// room was measured by a TextLength given the same pieces (WriteExactText).
class TextWriter {
 public:
  explicit TextWriter(char* start) : end_(start) {}
  // A copy would go on writing where the original has already written.
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void Append(std::string_view piece) { end_ = std::ranges::copy(piece, end_).out; }
  void Append(char c) { *end_++ = c; }
  void AppendDecimal(std::uint32_t value, std::size_t minWidth = 1) {
    end_ = zqw::AppendDecimal(end_, value, minWidth);
  }

 private:
  char* end_;
};

// `output` becomes the text that `write(text)` puts together: `write` is
// called on a TextLength to measure it, then on a TextWriter into exactly
// that room. A short text measured first and written once costs less than an
// output grown by every piece and number, and is handed out without a copy.
template <typename Write>
void WriteExactText(OutputText& output, Write write) {
  TextLength length;
  write(length);
  TextWriter text(output.ClaimForWrite(length.value()));
  write(text);
}

}  // namespace zqw
