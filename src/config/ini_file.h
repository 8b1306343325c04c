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

// The whole value of `key` in `section` of the INI file at `path` (a full path,
// UTF-8 on Windows), or `defaultValue` when there is no such file, section or
// key, or no regular file the module may read; texts in the ANSI code page.
// Throws TransientReadFailure (config.h) for a reason that may pass, and
// std::bad_alloc, so that the caller keeps nothing and a later call reads again.
std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue);

// Whether a file may have changed since it was last looked at: its size and
// times, and its device and inode where the platform has them; equal only if
// nothing of it changed in between (to the file system clock's resolution).
struct FileIdentity {
  std::array<std::uint64_t, 7> words{};

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file at `path` (a path as for ReadProfileValue), or
// nullopt if it cannot be had (no file there, or the platform cannot tell).
std::optional<FileIdentity> IdentifyFile(const std::string& path);

// Where the platform has no INI reader, the file is read in blocks of this
// size and at most this many bytes of it: a value whose deciding line does not
// end within them gives its default. Far beyond any INI file a user writes, the
// limit bounds the time a device or an endless file in its place can take.
inline constexpr std::size_t kIniReadBlockSize = 64 * 1024;
inline constexpr std::uint64_t kIniReadLimit = std::uint64_t{64} << 20;

}  // namespace zqw::platform
