#include <windows.h>

#include <cstdint>

#include "process_holdings.h"

namespace zqw::test {
namespace {

unsigned long NextTlsIndex() {
  const DWORD index = TlsAlloc();
  if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
  return index;
}

// The committed private regions of the address space, walked one by one:
// the process's private bytes as Windows counts them, and a count that wine,
// whose process counters report no private bytes, gives as well.
std::size_t CommittedPrivateBytes() {
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region{};
  const char* address = nullptr;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;  // the walk wrapped round the top of the address space
    address = next;
  }
  return total;
}

// Handle values are multiples of four: the index is the value divided by it.
unsigned long NextHandleIndex() {
  const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return static_cast<unsigned long>(-1);
  CloseHandle(event);
  return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(event) / 4);
}

}  // namespace

ProcessHoldings ProbeProcessHoldings() {
  return {NextTlsIndex(), CommittedPrivateBytes(), NextHandleIndex(), 0};
}

}  // namespace zqw::test
