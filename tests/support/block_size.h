#pragma once

// What the platform tells of the size of a block of the C run-time's malloc,
// so that tests can check the room of the buffers the plug-in hands out.

#include <malloc.h>

#include <cstddef>

namespace zqw::test {

// The size of `block` as the C run-time tells it: exactly what was asked for
// on Windows (_msize) and under a sanitizer, what was asked for and the
// allocator's rounding with glibc (malloc_usable_size).
inline std::size_t BlockSize(const void* block) {
#ifdef _WIN32
  return _msize(const_cast<void*>(block));
#else
  return malloc_usable_size(const_cast<void*>(block));
#endif
}

// The most that glibc's rounding adds to a block: its size classes are 16
// bytes apart, and a block it maps on its own is rounded to a page.
constexpr std::size_t AllocatorRounding(std::size_t size) {
  constexpr std::size_t kMappedFrom = 128 * 1024;  // glibc's first mapping threshold
  return size < kMappedFrom ? 24 : 4096;
}

}  // namespace zqw::test
