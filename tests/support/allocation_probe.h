#pragma once

#include <cstddef>

namespace zqw::test {

// Watches the allocations that the calling thread makes through the global
// operator new family while the probe exists, and can make one of them fail
// the way memory that runs out does: operator new throws std::bad_alloc, its
// nothrow forms return null.
//
// Linking the zqw_allocation_probe object library replaces the operators of
// the whole executable. A plug-in loaded with dlopen resolves operator new to
// the executable's definition, so its allocations are watched too; other
// threads' allocations are not counted.
class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // Makes the n-th allocation from now fail, 1 being the next one; the
  // allocations after it succeed again.
  void FailAllocation(std::size_t n);

  // Allocations asked for since the probe began, the failed one included.
  std::size_t allocations() const;
  // Blocks allocated since the probe began and not yet released, less any
  // older block released since (so 0 after a call that kept nothing).
  std::ptrdiff_t live() const;
  // Whether the allocation chosen by FailAllocation was asked for and failed.
  bool failed() const;
};

}  // namespace zqw::test
