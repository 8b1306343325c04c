#pragma once

// The Windows platform file's copy of one INI value, apart so that tests can
// hold it against the system's narrow reader at every buffer size.

#include <cstdint>

namespace zqw::platform {

// GetPrivateProfileStringA's contract on the system's wide-character reader,
// which can name any folder: copies the value of `key` in `section` of the
// file at `path` (UTF-8, any length), or `defaultValue` if the file, section
// or key is missing, into `buffer`, NUL-terminated and cut to `size` - 1
// characters, and returns the number of characters copied. The texts other
// than the path are in the ANSI code page. Throws TransientReadFailure
// (config.h) when the system's reader reports that it could not read the file
// for a reason that may pass.
std::uint32_t CopyProfileString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path);

}  // namespace zqw::platform
