#pragma once

#include <cstddef>

namespace zqw::test {

// One page of memory that can be read and written, between two pages that
// cannot: a read one byte before its first byte or past its last crashes,
// in a release build and under wine as well, where no sanitizer watches.
class GuardedPage {
 public:
  GuardedPage();
  ~GuardedPage();
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  char* begin() const { return begin_; }
  char* end() const { return begin_ + size_; }

 private:
  char* mapping_;  // the three pages
  std::size_t size_;
  char* begin_;
};

}  // namespace zqw::test
