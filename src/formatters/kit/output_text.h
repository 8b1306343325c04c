#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

namespace zqw {

// The blocks that texts live in, the buffers handed to the host among them:
// the C run-time's malloc and free, which operator new and delete call in
// turn, so that a host that wrongly frees a buffer with its own free() of the
// same run-time still gives it back whole. Called directly, for a library
// call less each way; a block that cannot be had throws std::bad_alloc, as
// operator new does.
inline char* AllocateTextBlock(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<char*>(block);
}

// A null block is nothing to release, as for free().
inline void ReleaseTextBlock(char* block) noexcept {
  std::free(block);
}

// The text a formatter writes, on the heap from its first character, in a
// block that always has room for a NUL behind the text's room, so that the
// block can become the host's buffer as it stands (TakeNulTerminated) instead
// of being copied into another. A text grows to exactly what it is asked to
// hold the first time, and by at least doubling after that; most formatters
// know their whole length at once, so most outputs are one block of their
// length and its NUL.
//
// Only what the formatters need, and cheaper than std::string for it: no
// allocator to consult and no NUL to keep while the text is written. resize
// leaves the characters it adds for the caller to write, since every caller
// overwrites them at once. No formatter hands it a text that lies in the text
// itself.
class OutputText {
 public:
  // The most spare characters behind the NUL of a block handed out as it
  // stands: a roomier block (one that doubled, say) is copied into one of the
  // text's size, so that no buffer holds much more than its text.
  static constexpr std::size_t kMostSpareRoom = 64;

  OutputText() = default;
  // A copy would release the original's block a second time.
  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;
  // Most texts are handed out before they end: their test here lets the
  // compiler leave out the release altogether.
  ~OutputText() {
    if (data_ != nullptr) ReleaseTextBlock(data_);
  }

  std::size_t size() const { return size_; }
  // Room for capacity() characters and a NUL behind them.
  std::size_t capacity() const { return capacity_; }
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

  // Makes the text `size` characters long and returns where they start, for
  // the caller to write every one of them: what the text held is dropped, so
  // a block too small is replaced without a copy, and the characters are not
  // initialised, since the caller writes them at once.
  char* ClaimForWrite(std::size_t size) {
    if (data_ == nullptr) [[likely]] {
      // Most texts: the first block, of exactly `size`, and nothing to release.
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

  // The text followed by a NUL, in a block that the caller now owns and gives
  // back with ReleaseTextBlock; the text is left empty, without a block. The
  // block is the text's own when it has at most kMostSpareRoom characters of
  // room behind the NUL, zeroed; otherwise it is a new block of exactly the
  // text and its NUL. When that block cannot be had, throws std::bad_alloc and
  // leaves the text as it was.
  char* TakeNulTerminated() {
    // Most texts fill their block exactly: their one test comes first.
    if (data_ == nullptr || capacity_ != size_) {
      if (data_ == nullptr || capacity_ - size_ > kMostSpareRoom) {
        MoveToExactBlock();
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
  // Out of line, since few texts need it, so that FunctionCall keeps fewer
  // values in registers on every path.
  [[gnu::noinline]] void MoveToExactBlock() { MoveTo(size_, size_, {}); }
  [[gnu::noinline]] void MoveToGrownBlock(std::size_t size) { MoveTo(Grown(size), 0, {}); }

  std::size_t Grown(std::size_t needed) const { return std::max(needed, 2 * capacity_); }

  // Moves the first `kept` characters into a new block of room for
  // `capacity` characters and a NUL, with `tail` behind them. When memory
  // runs out it throws std::bad_alloc and leaves the text as it was.
  void MoveTo(std::size_t capacity, std::size_t kept, std::string_view tail) {
    char* const room = AllocateTextBlock(capacity + 1);
    // Most texts have no block yet: nothing to keep, nothing to release.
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
