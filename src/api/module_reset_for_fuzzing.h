#pragma once

// Fuzz build only (ZQW_FUZZ_MODULE_RESET): starts each fuzz input from the
// state of a module just loaded, without loading a library for it.

#include <string_view>

namespace zqw {

#if defined(ZQW_FUZZ_MODULE_RESET)
// Forgets every value read from the INI file and takes the module to lie at
// `modulePath`, so that the next call reads the INI file beside it (or gives
// the defaults). No call may run meanwhile.
void ResetModuleForFuzzing(std::string_view modulePath);
#endif

}  // namespace zqw
