#pragma once

// The INI file as the operating system lets it be read, one implementation
// file per platform (ini_file_posix.cpp, ini_file_win32.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zqw::platform {

// The value of `key` in `section` of the INI file at `path`, whole, or
// `defaultValue` when no file, section or key of those names exists, or when
// what lies at `path` is no file the module may read (not a regular file, or
// access refused). `path` is a full path as
// the module's own is kept (UTF-8 on Windows, where any length is taken); the
// other texts and the value are in the ANSI code page. Throws
// TransientReadFailure (config.h) when the file could not be read for any
// other reason, which may pass, and std::bad_alloc when memory runs out, so that the
// caller keeps nothing and a later call reads again.
std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue);

// What tells whether a file may have changed since it was last looked at:
// its size and times, and its device and inode where the platform has them.
// Two looks at a file give equal identities only if nothing of it changed in
// between (to the resolution of the file system's clock).
struct FileIdentity {
  std::array<std::uint64_t, 7> words{};

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (a path as for ReadProfileValue), or
// nullopt if it cannot be had (no file there, or the platform cannot tell).
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// Where the platform has no INI reader of its own, the file is read in blocks
// of this size, and at most this many bytes of it: a value whose deciding line
// does not end within them gives its default, whatever the file's size. Far
// beyond any INI file a user writes, the limit bounds the time that a device
// or an endless file put in the INI file's place takes.
inline constexpr std::size_t kIniReadBlockSize = 64 * 1024;
inline constexpr std::uint64_t kIniReadLimit = std::uint64_t{64} << 20;

}  // namespace zqw::platform
