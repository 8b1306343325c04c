#include <sched.h>

#include <thread>

#include "usable_cores.h"

namespace zqw::zqwfmt {

std::size_t UsableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    if (const int count = CPU_COUNT(&allowed); count > 0) return static_cast<std::size_t>(count);
  }
  // More cores than a cpu_set_t holds, or a kernel that will not say.
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace zqw::zqwfmt
