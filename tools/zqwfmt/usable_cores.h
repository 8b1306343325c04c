#pragma once

#include <cstddef>

namespace zqw::zqwfmt {

// How many cores this process may run its threads on: those its affinity
// allows, which a container or `taskset` may make fewer than the machine's.
// At least 1.
std::size_t UsableCores();

}  // namespace zqw::zqwfmt
