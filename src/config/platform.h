#pragma once

// The few things the configuration needs from the operating system, one
// implementation file per platform (platform_posix.cpp, platform_win32.cpp).

#include <cstdint>
#include <optional>
#include <string>

namespace zqw::platform {

// Designates a loaded module: on Windows its HMODULE, elsewhere any address
// inside it. A null handle designates this module itself.
using ModuleHandle = const void*;

// The module's full path (absolute, whatever path the host loaded it by, and
// never cut short), or nullopt if the platform cannot tell. On Windows it is
// the loader's wide-character path in UTF-8, without the long-path prefix
// "\\?\" before a drive path.
std::optional<std::string> ModuleFileName(ModuleHandle module);

// GetPrivateProfileStringA: copies the value of `key` in `section` of the INI
// file at `path` (or `defaultValue` if the file, section or key is missing)
// into `buffer`, NUL-terminated and cut to `size` - 1 characters, and returns
// the number of characters copied. `path` is a full path as ModuleFileName
// gives it (UTF-8 on Windows, where any length is taken); the other texts are
// in the ANSI code page.
std::uint32_t ReadProfileString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path);

}  // namespace zqw::platform
