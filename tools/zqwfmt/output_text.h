#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace zqw::zqwfmt {

// Bytes appended at a cursor, in storage that grows when a write needs more:
// the outputs of a long log are a few bytes each, for which the bookkeeping of
// a std::string (its length, its terminator) costs more than the bytes.
class OutputText {
 public:
  [[gnu::always_inline]] void Append(std::string_view bytes) {
    char* const at = Room(bytes.size());
    if (bytes.size() <= kShortCopy) {
      CopyShort(at, bytes.data(), bytes.size());
    } else {
      std::memcpy(at, bytes.data(), bytes.size());
    }
    size_ += bytes.size();
  }
  void Append(char byte) {
    *Room(1) = byte;
    ++size_;
  }
  // Appends a NUL-terminated text, measured first by libc's strlen: a copy
  // that looks for the NUL byte by byte costs more, even for a few bytes.
  [[gnu::always_inline]] void AppendCString(const char* text) { Append(std::string_view(text)); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {bytes_.get(), size_}; }
  // Drops what was appended after the first `size` bytes.
  void Truncate(std::size_t size) { size_ = size; }
  void Clear() { size_ = 0; }
  // Makes room for `bytes` more, so that appending them grows nothing.
  void Reserve(std::size_t bytes) { Room(bytes); }

 private:
  static constexpr std::size_t kShortCopy = 16;

  // Copies at most kShortCopy bytes with a few moves of fixed size, which
  // may overlap, where a call to memcpy would cost more than the bytes.
  [[gnu::always_inline]] static void CopyShort(char* to, const char* from, std::size_t size) {
    if (size >= 8) {
      CopyFixed<8>(to, from);
      CopyFixed<8>(to + size - 8, from + size - 8);
    } else if (size >= 4) {
      CopyFixed<4>(to, from);
      CopyFixed<4>(to + size - 4, from + size - 4);
    } else if (size != 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  }
  template <std::size_t kSize>
  static void CopyFixed(char* to, const char* from) {
    char bytes[kSize];
    std::memcpy(bytes, from, kSize);
    std::memcpy(to, bytes, kSize);
  }

  char* Room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) Grow(bytes);
    return bytes_.get() + size_;
  }
  void Grow(std::size_t bytes);

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zqw::zqwfmt
