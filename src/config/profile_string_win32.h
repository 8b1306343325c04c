#pragma once

// The Windows platform file's copy of one INI value, apart so that tests can
// hold it against the system's narrow reader at every buffer size.

#include <cstdint>

namespace zqw::platform {

// GetPrivateProfileStringA's contract on the system's wide-character reader,
// which can name any folder: the file at `path` is UTF-8 of any length, the
// other texts are in the ANSI code page, and the value is cut to `size` - 1
// characters. Throws TransientReadFailure (config.h) when the system's reader
// could not read the file for a reason that may pass.
std::uint32_t CopyProfileString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path);

}  // namespace zqw::platform
