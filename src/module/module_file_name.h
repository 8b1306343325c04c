#pragma once

// Where the loader found the module, defined per platform beside the code the
// loader runs at attach (module_posix.cpp, module_win32.cpp).

#include <optional>
#include <string>

#include "module_handle.h"

namespace zqw::platform {

// The module's full path, as the loader resolved it (absolute, whatever path
// the host loaded it by, and never cut short), or nullopt if the platform
// cannot tell. On Windows it is the loader's wide-character path in UTF-8,
// without the long-path prefix "\\?\" before a drive path.
std::optional<std::string> ModuleFileName(ModuleHandle module);

}  // namespace zqw::platform
