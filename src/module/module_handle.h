#pragma once

namespace zqw::platform {

// Designates a loaded module: on Windows its HMODULE, elsewhere any address
// inside it. A null handle designates this module itself.
using ModuleHandle = const void*;

}  // namespace zqw::platform
