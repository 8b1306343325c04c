#include <windows.h>

#include <stdexcept>

#include "guarded_page.h"

namespace zqw::test {
namespace {

std::size_t PageSize() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwPageSize;
}

}  // namespace

GuardedPage::GuardedPage() : size_(PageSize()) {
  // Reserved whole, only the middle page committed: the two around it
  // cannot be read.
  void* mapping = VirtualAlloc(nullptr, 3 * size_, MEM_RESERVE, PAGE_NOACCESS);
  if (mapping == nullptr) throw std::runtime_error("VirtualAlloc of three pages failed");
  mapping_ = static_cast<char*>(mapping);
  begin_ = mapping_ + size_;
  if (VirtualAlloc(begin_, size_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(mapping_, 0, MEM_RELEASE);
    throw std::runtime_error("VirtualAlloc of the middle page failed");
  }
}

GuardedPage::~GuardedPage() {
  VirtualFree(mapping_, 0, MEM_RELEASE);
}

}  // namespace zqw::test
