#pragma once

// What only the fuzz build has (the fuzz targets compile the module with
// ZQW_FUZZ_MODULE_RESET): a way to start each fuzz input from the state of a
// module just loaded, without loading a library for it.

#include <string_view>

namespace zqw {

#if defined(ZQW_FUZZ_MODULE_RESET)
// Forgets every value the module read from its INI file and takes the module
// to lie at `modulePath`, so that the next call reads the INI file beside
// that path (or, if there is none, gives the defaults). No call may run
// meanwhile.
void ResetModuleForFuzzing(std::string_view modulePath);
#endif

}  // namespace zqw
