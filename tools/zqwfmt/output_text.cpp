#include "output_text.h"

#include <algorithm>
#include <utility>

namespace zqw::zqwfmt {

void OutputText::Grow(std::size_t bytes) {
  // Doubling keeps a long text from being copied again and again.
  const std::size_t capacity = std::max({capacity_ * 2, size_ + bytes, std::size_t{256}});
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(grown.get(), bytes_.get(), size_);
  bytes_ = std::move(grown);
  capacity_ = capacity;
}

}  // namespace zqw::zqwfmt
