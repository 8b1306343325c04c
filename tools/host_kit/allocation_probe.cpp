// Replaces the global operator new and delete family of the executable that
// links this file: every form allocates with malloc (or aligned_alloc) and
// releases with free. Without a sanitizer, the malloc family is replaced as
// well, on top of the C library's own allocator, and the probe is told there,
// so that an allocation of operator new and one of the C library count alike
// and once. Under a sanitizer its allocator keeps malloc, so that it still
// sees every block, and operator new tells the probe.

#include "allocation_probe.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZQW_PROBE_REPLACES_MALLOC 0
#else
#define ZQW_PROBE_REPLACES_MALLOC 1
#endif

namespace zqw::host {
namespace {

// One probe per thread; plain data, so that reaching it from operator new
// allocates nothing and needs no initialisation.
struct ProbeState {
  bool active = false;
  std::size_t allocations = 0;  // asked for, the failed ones included
  std::size_t refusals = 0;
  std::size_t releases = 0;
  std::size_t failAt = 0;  // 0: no allocation is to fail
  bool failFromThereOn = false;
  bool failed = false;  // the allocation at failAt was asked for
};

constinit thread_local ProbeState probe;

// Counts an allocation; false if it is to fail.
bool AdmitAllocation() {
  if (!probe.active) return true;
  ++probe.allocations;
  const bool refused =
      probe.failAt != 0 && (probe.allocations == probe.failAt ||
                            (probe.failFromThereOn && probe.allocations > probe.failAt));
  if (!refused) return true;
  probe.failed = true;
  ++probe.refusals;
  return false;
}

void CountRelease() {
  if (probe.active) ++probe.releases;
}

// Where malloc is replaced, it tells the probe; otherwise operator new does.
bool AdmitOperatorNew() {
  return ZQW_PROBE_REPLACES_MALLOC || AdmitAllocation();
}

void* Allocate(std::size_t size) noexcept {
  if (!AdmitOperatorNew()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (!AdmitOperatorNew()) return nullptr;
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
  if (!ZQW_PROBE_REPLACES_MALLOC) CountRelease();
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

bool AllocationProbe::SeesCLibraryAllocations() {
  return ZQW_PROBE_REPLACES_MALLOC;
}

void AllocationProbe::FailAllocation(std::size_t n) {
  probe.failAt = n == 0 ? 0 : probe.allocations + n;
  probe.failFromThereOn = false;
  probe.failed = false;
}

void AllocationProbe::FailAllocationsFrom(std::size_t n) {
  FailAllocation(n);
  probe.failFromThereOn = n != 0;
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

}  // namespace zqw::host

using zqw::host::Allocate;
using zqw::host::AllocateAligned;
using zqw::host::AllocateOrThrow;
using zqw::host::Release;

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

#if ZQW_PROBE_REPLACES_MALLOC

// The malloc family, as the C library documents its replacement: every
// function allocates with the C library's own allocator under its internal
// names, which stay reachable when malloc is replaced.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

namespace {

void* Refused() {
  errno = ENOMEM;
  return nullptr;
}

void* Aligned(std::size_t alignment, std::size_t size) {
  if (!zqw::host::AdmitAllocation()) return Refused();
  return __libc_memalign(alignment, size);
}

}  // namespace

void* malloc(std::size_t size) {
  if (!zqw::host::AdmitAllocation()) return Refused();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (!zqw::host::AdmitAllocation()) return Refused();
  return __libc_calloc(count, size);
}

// A block moved or resized is one allocation and, once it succeeds, the old
// block's release; a failure leaves the old block as it was.
void* realloc(void* block, std::size_t size) {
  if (block == nullptr) return malloc(size);
  if (!zqw::host::AdmitAllocation()) return Refused();
  void* moved = __libc_realloc(block, size);
  if (moved != nullptr || size == 0) zqw::host::CountRelease();
  return moved;
}

void free(void* block) {
  if (block == nullptr) return;
  zqw::host::CountRelease();
  __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return Aligned(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return Aligned(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  void* allocated = Aligned(alignment, size);
  if (allocated == nullptr) return ENOMEM;
  *block = allocated;
  return 0;
}

void* valloc(std::size_t size) {
  return Aligned(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return Aligned(page, (size + page - 1) / page * page);
}
}

#endif
