#pragma once

// The few things the configuration needs from the operating system, one
// implementation file per platform (platform_posix.cpp, platform_win32.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zqw::platform {

// Designates a loaded module: on Windows its HMODULE, elsewhere any address
// inside it. A null handle designates this module itself.
using ModuleHandle = const void*;

// The module's full path, as the loader resolved it (absolute, whatever path
// the host loaded it by, and never cut short), or nullopt if the platform
// cannot tell. On Windows it is the loader's wide-character path in UTF-8,
// without the long-path prefix "\\?\" before a drive path.
std::optional<std::string> ModuleFileName(ModuleHandle module);

// The value of `key` in `section` of the INI file at `path`, whole, or
// `defaultValue` when no file, section or key of those names exists, or when
// what lies at `path` cannot be read as an INI file. `path` is a full path as
// ModuleFileName gives it (UTF-8 on Windows, where any length is taken); the
// other texts and the value are in the ANSI code page. Throws when a resource
// runs out (memory, file descriptors), so that the caller keeps nothing and a
// later call reads again.
std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue);

// Where the platform has no INI reader of its own, the file is read in blocks
// of this size, and a file larger than the limit, far beyond any INI file a
// user writes, counts as one that cannot be read: every value gives its
// default, at the cost of one look at the file's size.
inline constexpr std::size_t kIniReadBlockSize = 64 * 1024;
inline constexpr std::uint64_t kMaxIniFileSize = std::uint64_t{64} << 20;

}  // namespace zqw::platform
