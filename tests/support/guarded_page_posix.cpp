/*
 * Maps three inaccessible pages in one piece and opens the middle one for reading and writing, so
 * that a step off either end of it faults.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "guarded_page.h"

namespace zqw::test {

GuardedPage::GuardedPage() : size_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
  void* mapping = ::mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::runtime_error("mmap of three pages failed");
  mapping_ = static_cast<char*>(mapping);
  begin_ = mapping_ + size_;
  if (::mprotect(begin_, size_, PROT_READ | PROT_WRITE) != 0) {
    ::munmap(mapping_, 3 * size_);
    // The destructor does not run for an object whose constructor throws, so the mapping has to be
    // released before this line.
    throw std::runtime_error("mprotect of the middle page failed");
  }
}

GuardedPage::~GuardedPage() {
  ::munmap(mapping_, 3 * size_);
}

}  // namespace zqw::test
