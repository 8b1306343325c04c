#pragma once

#include <string>
#include <string_view>

namespace zqw {

// The default of every value the module reads from its INI file.
inline constexpr std::string_view kUndefinedLabel = "Undefined label";

// The value of `key` in `section` of the INI file beside the module (its file
// name with the extension ".ini"), or `defaultValue` when the file, the
// section or the key is missing. The file is read anew on every call; callers
// keep what they need. Throws when a resource runs out.
std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue);

}  // namespace zqw
