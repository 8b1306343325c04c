#pragma once

#include <cstddef>

namespace zqw::test {

// What the process holds of the resources that a module loaded and unloaded
// again may keep behind without a trace in its own results.
struct ProcessHoldings {
  // The slot that the next thread-local storage key would take: on Windows
  // the next TlsAlloc index (a process has about 1,088), elsewhere the next
  // pthread_key_create key. Keys are handed out lowest free first, so the
  // number climbs only while keys are kept.
  unsigned long nextThreadKey = 0;
  // The process's private memory: on Windows its committed private pages,
  // elsewhere the bytes that the C heap has handed out and not taken back.
  std::size_t privateBytes = 0;
  // The slot that the next kernel object would take: on Windows the index of
  // the next handle, elsewhere the next file descriptor. Both are handed out
  // lowest free first, so the number climbs only while objects are kept.
  unsigned long nextHandle = 0;
  // The regions of the address space mapped: elsewhere than on Windows, the
  // lines of /proc/self/maps (0 where it cannot be read, and under a
  // sanitizer); on Windows 0, where the committed pages above tell as much.
  std::size_t mappings = 0;
};

ProcessHoldings ProbeProcessHoldings();

}  // namespace zqw::test
