#pragma once

#include <cstddef>
#include <vector>

namespace zqw::test {

// Reserves all of the process's free address space while it exists, so that
// nothing in the process can map more memory: a heap that must grow fails,
// as when memory runs out, while the blocks it has free still serve small
// requests. Its room is taken before the first reservation, so that neither
// holding nor releasing allocates on the heap.
class AddressSpaceHold {
 public:
  AddressSpaceHold();
  ~AddressSpaceHold();
  AddressSpaceHold(const AddressSpaceHold&) = delete;
  AddressSpaceHold& operator=(const AddressSpaceHold&) = delete;

  // The bytes reserved.
  std::size_t reservedBytes() const { return reservedBytes_; }

 private:
  std::vector<void*> reservations_;
  std::size_t reservedBytes_ = 0;
};

}  // namespace zqw::test
