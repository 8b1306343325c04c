#pragma once

#include <string>
#include <string_view>

namespace zqw {

// The default of every value the module reads from its INI file.
inline constexpr std::string_view kUndefinedLabel = "Undefined label";

// The value of `key` in `section` of the INI file beside the module (named as
// the module, with ".ini"), or `defaultValue` when there is no such file, no
// such section in it or no such key in the section. The file is read anew on every call; callers
// keep what they need. Throws when a resource runs out.
std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue);

}  // namespace zqw
