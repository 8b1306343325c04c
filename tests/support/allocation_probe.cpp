// Replaces the global operator new and delete family of the executable that
// links this file: every form allocates with malloc (or aligned_alloc) and
// releases with free, and reports to the calling thread's probe, if any.
// The sanitizers still see every block, through malloc and free.

#include "allocation_probe.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace zqw::test {
namespace {

// One probe per thread; plain data, so that reaching it from operator new
// allocates nothing and needs no initialisation.
struct ProbeState {
  bool active = false;
  std::size_t allocations = 0;  // asked for, the failed ones included
  std::size_t refusals = 0;
  std::size_t releases = 0;
  std::size_t failAt = 0;  // 0: no allocation is to fail
  bool failed = false;     // the allocation at failAt was asked for
};

constinit thread_local ProbeState probe;

// Counts an allocation; false if this is the one to fail.
bool AdmitAllocation() {
  if (!probe.active) return true;
  ++probe.allocations;
  if (probe.allocations != probe.failAt) return true;
  probe.failed = true;
  ++probe.refusals;
  return false;
}

void* Allocate(std::size_t size) noexcept {
  if (!AdmitAllocation()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (!AdmitAllocation()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

void* AllocateOrThrow(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  if (probe.active) ++probe.releases;
  std::free(block);
}

}  // namespace

AllocationProbe::AllocationProbe() {
  if (probe.active) {
    std::fputs("AllocationProbe: one probe per thread at a time\n", stderr);
    std::abort();
  }
  probe = ProbeState{.active = true};
}

AllocationProbe::~AllocationProbe() {
  probe = ProbeState{};
}

void AllocationProbe::FailAllocation(std::size_t n) {
  probe.failAt = n == 0 ? 0 : probe.allocations + n;
  probe.failed = false;
}

std::size_t AllocationProbe::allocations() const {
  return probe.allocations;
}

std::ptrdiff_t AllocationProbe::live() const {
  const std::size_t made = probe.allocations - probe.refusals;
  return static_cast<std::ptrdiff_t>(made) - static_cast<std::ptrdiff_t>(probe.releases);
}

bool AllocationProbe::failed() const {
  return probe.failed;
}

}  // namespace zqw::test

using zqw::test::Allocate;
using zqw::test::AllocateAligned;
using zqw::test::AllocateOrThrow;
using zqw::test::Release;

void* operator new(std::size_t size) {
  return AllocateOrThrow(Allocate(size));
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(Allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateOrThrow(AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  Release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(block);
}
