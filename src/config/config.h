#pragma once

#include <string>
#include <string_view>

namespace zqw {

// The default of every value the module reads from its INI file.
inline constexpr std::string_view kUndefinedLabel = "Undefined label";

// The value of `key` in `section` of the INI file beside the module (its file
// name with the extension ".ini"), or `defaultValue` when the file, the
// section or the key is missing. The file is read anew on every call; callers
// keep what they need.
std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue);

// ReadConfigString's work on a given INI file: asks the platform's reader with
// a buffer that doubles until the value fits.
std::string ReadProfileValue(const std::string& iniPath, std::string_view section,
                             std::string_view key, std::string_view defaultValue);

}  // namespace zqw
