#include "address_space_hold_win32.h"

#include <windows.h>

namespace zqw::test {
namespace {

// More reservations than an address space can take: the room is made before
// the first one, so that holding never allocates.
constexpr std::size_t kMostReservations = 1 << 16;

std::size_t AllocationGranularity() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwAllocationGranularity;
}

// Larger than any free range of the address space: half of what a pointer
// can address.
constexpr std::size_t kFirstReservationSize = std::size_t{1} << (sizeof(void*) * 8 - 1);

}  // namespace

// The system is asked for ranges wherever it likes, largest first, halving
// the size whenever it refuses, until it refuses even one unit of the
// allocation granularity. Asking for given addresses would not do: wine keeps
// ranges for its own allocations that a query shows as reserved, and places
// a heap's new blocks there.
AddressSpaceHold::AddressSpaceHold() {
  reservations_.reserve(kMostReservations);
  const std::size_t granularity = AllocationGranularity();
  std::size_t size = kFirstReservationSize;
  while (size >= granularity && reservations_.size() < kMostReservations) {
    void* const reserved = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    if (reserved == nullptr) {
      size /= 2;
      continue;
    }
    reservations_.push_back(reserved);
    reservedBytes_ += size;
  }
}

AddressSpaceHold::~AddressSpaceHold() {
  for (void* reserved : reservations_) VirtualFree(reserved, 0, MEM_RELEASE);
}

}  // namespace zqw::test
