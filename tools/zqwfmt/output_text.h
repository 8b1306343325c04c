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
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void Append(char byte) {
    *Room(1) = byte;
    ++size_;
  }
  // Appends a NUL-terminated text: libc's strlen and memcpy beat a loop over
  // the bytes, even for a few.
  void AppendCString(const char* text) { Append(std::string_view(text)); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {bytes_.get(), size_}; }
  // Drops what was appended after the first `size` bytes.
  void Truncate(std::size_t size) { size_ = size; }
  void Clear() { size_ = 0; }
  // Makes room for `bytes` more without moving what follows.
  void Reserve(std::size_t bytes) { Room(bytes); }

 private:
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
