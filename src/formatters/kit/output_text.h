#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

namespace zqw {

// Texts and the host's buffers live in blocks of the C run-time's malloc, as
// operator new's do, so that a host that wrongly frees a buffer with free()
// of the same run-time still gives it back whole. A block that cannot be had
// throws std::bad_alloc.
inline char* AllocateTextBlock(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<char*>(block);
}

// A null block is nothing to release, as for free().
inline void ReleaseTextBlock(char* block) noexcept {
  std::free(block);
}

// The text a formatter writes, with room for a NUL behind it so that its block
// can become the host's buffer without a copy. It grows to exactly its first
// size, then by doubling: most formatters know their length at once, so most
// outputs are one exact block. Cheaper than std::string: no allocator, no NUL
// kept while writing. No caller hands it a text that lies inside it.
class OutputText {
 public:
  // The most spare room behind the NUL of a block handed out as it stands: a
  // roomier one is copied, so that no buffer holds much more than its text.
  static constexpr std::size_t kMostSpareRoom = 64;

  OutputText() = default;
  // A copy would release the original's block a second time.
  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;
  // Most texts are handed out before they end: the test lets the release go.
  ~OutputText() {
    if (data_ != nullptr) ReleaseTextBlock(data_);
  }

  std::size_t size() const { return size_; }
  // Room for capacity() characters and a NUL behind them.
  std::size_t capacity() const { return capacity_; }
  char* data() { return data_; }
  const char* data() const { return data_; }
  operator std::string_view() const { return {data_, size_}; }

  void reserve(std::size_t capacity) {
    if (capacity > capacity_) MoveTo(capacity, size_, {});
  }

  // The first `size` characters are kept; those added are not initialised.
  void resize(std::size_t size) {
    if (size > capacity_) MoveTo(Grown(size), size_, {});
    size_ = size;
  }

  // Makes the text `size` characters long, all for the caller to write: what it
  // held is dropped, so a block too small is replaced without a copy.
  char* ClaimForWrite(std::size_t size) {
    if (data_ == nullptr) [[likely]] {
      data_ = AllocateTextBlock(size + 1);
      capacity_ = size;
    } else if (size > capacity_) {
      MoveToGrownBlock(size);
    }
    size_ = size;
    return data_;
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

  // The text and a NUL in a block the caller now owns (ReleaseTextBlock gives
  // it back), leaving the text empty: its own block, spare room zeroed, unless
  // the room exceeds kMostSpareRoom, then an exact copy. When that block
  // cannot be had, throws std::bad_alloc and leaves the text as it was.
  char* TakeNulTerminated() {
    // Most texts fill their block exactly: their one test comes first.
    if (data_ == nullptr || capacity_ != size_) {
      if (data_ == nullptr || capacity_ - size_ > kMostSpareRoom) {
        data_ = MovedToExactBlock(data_, size_);
        capacity_ = size_;
      } else {
        std::fill(data_ + size_ + 1, data_ + capacity_ + 1, '\0');
      }
    }
    char* const block = data_;
    block[size_] = '\0';
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return block;
  }

 private:
  // Out of line, off every call's common path: few texts need them.
  [[gnu::noinline]] void MoveToGrownBlock(std::size_t size) { MoveTo(Grown(size), 0, {}); }

  // The first `size` characters of `block` in a new block of their size, the
  // old one released; when memory runs out, throws and leaves `block` as it
  // was. Given the block, not the text: a caller that keeps its text on the
  // stack then holds no register for the text's address across its calls.
  [[gnu::noinline]] static char* MovedToExactBlock(char* block, std::size_t size) {
    char* const exact = AllocateTextBlock(size + 1);
    std::copy_n(block, size, exact);
    ReleaseTextBlock(block);
    return exact;
  }

  std::size_t Grown(std::size_t needed) const { return std::max(needed, 2 * capacity_); }

  // Moves the first `kept` characters and `tail` into a new block of
  // `capacity`; when memory runs out, throws and leaves the text as it was.
  void MoveTo(std::size_t capacity, std::size_t kept, std::string_view tail) {
    char* const room = AllocateTextBlock(capacity + 1);
    if (data_ != nullptr) {
      std::copy_n(data_, kept, room);
      std::free(data_);
    }
    std::copy_n(tail.data(), tail.size(), room + kept);
    data_ = room;
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zqw
