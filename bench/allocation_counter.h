#pragma once

#include <cstdint>

namespace zqw::bench {

// How many times the operator new family has run on the calling thread since
// it started. The benchmark executable replaces the global operators, and a
// library it loads at run time resolves its own calls of them to these by ELF
// interposition, so the plug-in's allocations are counted too.
std::uint64_t AllocationsOnThisThread();

}  // namespace zqw::bench
