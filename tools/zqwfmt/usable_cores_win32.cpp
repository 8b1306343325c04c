/*
 * Counts the set bits of the process's affinity mask, else takes the processors Windows reports.
 */
#include <windows.h>

#include <bit>
#include <cstdint>

#include "usable_cores.h"

namespace zqw::zqwfmt {

std::size_t UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // A process with threads in several processor groups gets a zero mask.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uintptr_t>(process)));
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace zqw::zqwfmt
