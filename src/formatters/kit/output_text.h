#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <string_view>

namespace zqw {

// The text a formatter writes. Its first kInlineCapacity characters live
// inside the object, which FunctionCall keeps in its own stack frame: the
// outputs of every function but the two that grow with their input fit, so
// such a call allocates only the buffer it hands out. A longer text moves to
// the heap, through operator new, at least doubling its room each time.
//
// Only what the formatters need, and cheaper than std::string for it: no
// allocator to consult and no terminating NUL to keep. resize leaves the
// characters it adds for the caller to write, since every caller overwrites
// them at once. No formatter hands it a text that lies in the text itself.
class OutputText {
 public:
  static constexpr std::size_t kInlineCapacity = 256;

  OutputText() = default;
  // A copy would go on pointing into the original's inline room.
  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;
  ~OutputText() { ReleaseHeap(); }

  std::size_t size() const { return size_; }
  char* data() { return data_; }
  const char* data() const { return data_; }
  operator std::string_view() const { return {data_, size_}; }

  // Room for `capacity` characters, so that growing up to it allocates nothing.
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) MoveTo(capacity, size_, {});
  }

  // The first `size` characters are kept; those added are not initialised.
  void resize(std::size_t size) {
    if (size > capacity_) MoveTo(Grown(size), size_, {});
    size_ = size;
  }

  void push_back(char c) { append({&c, 1}); }

  void append(std::string_view text) {
    if (text.size() > capacity_ - size_) {
      MoveTo(Grown(size_ + text.size()), size_, text);
    } else {
      std::copy_n(text.data(), text.size(), data_ + size_);
    }
    size_ += text.size();
  }

  void assign(std::string_view text) {
    if (text.size() > capacity_) {
      MoveTo(Grown(text.size()), 0, text);
    } else {
      std::copy_n(text.data(), text.size(), data_);
    }
    size_ = text.size();
  }

 private:
  bool OnHeap() const { return data_ != inline_.data(); }

  std::size_t Grown(std::size_t needed) const { return std::max(needed, 2 * capacity_); }

  // Moves the first `kept` characters into a new room of `capacity`
  // characters, with `tail` behind them. When memory runs out it throws
  // std::bad_alloc and leaves the text as it was.
  void MoveTo(std::size_t capacity, std::size_t kept, std::string_view tail) {
    auto* room = static_cast<char*>(::operator new(capacity));
    std::copy_n(data_, kept, room);
    std::copy_n(tail.data(), tail.size(), room + kept);
    ReleaseHeap();
    data_ = room;
    capacity_ = capacity;
  }

  void ReleaseHeap() {
    if (OnHeap()) ::operator delete(data_);
  }

  std::array<char, kInlineCapacity> inline_;
  char* data_ = inline_.data();
  std::size_t size_ = 0;
  std::size_t capacity_ = kInlineCapacity;
};

}  // namespace zqw
