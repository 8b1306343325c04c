#pragma once

#include <cstddef>

namespace zqw::host {

// Watches the allocations that the calling thread makes while the probe
// exists, and can make them fail the way memory that runs out does: operator
// new throws std::bad_alloc, its nothrow forms and the C library's malloc
// family return null.
//
// Linking the zqw_allocation_probe object library replaces the global
// operator new family of the whole executable and, except under a sanitizer
// (which brings an allocator of its own), the malloc family too, so that the
// C library's own allocations (inside fopen, dlerror, getcwd...) are watched
// and failed as well. A plug-in loaded with dlopen resolves both to the
// executable's definitions, so its allocations are watched too; other
// threads' allocations are not counted.
class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // Whether the C library's malloc family is watched, beside operator new.
  static bool SeesCLibraryAllocations();

  // Makes the n-th allocation from now fail, 1 being the next one; the
  // allocations after it succeed again. 0: none fails.
  void FailAllocation(std::size_t n);
  // Makes the n-th allocation from now and every one after it fail, as when
  // memory stays short. 0: none fails.
  void FailAllocationsFrom(std::size_t n);

  // Allocations asked for since the probe began, the failed one included.
  std::size_t allocations() const;
  // Blocks allocated since the probe began and not yet released, less any
  // older block released since (so 0 after a call that kept nothing).
  std::ptrdiff_t live() const;
  // Whether the allocation chosen by FailAllocation or FailAllocationsFrom
  // was asked for and failed.
  bool failed() const;
};

}  // namespace zqw::host
