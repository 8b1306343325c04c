#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqw {

// The value of `key` in `section` of an INI file whose bytes are `contents`,
// read the way Windows' GetPrivateProfileStringA reads the same bytes, or
// nullopt if the section or the key is missing. Used where the platform has
// no INI reader of its own.
std::optional<std::string> FindIniValue(std::string_view contents, std::string_view section,
                                        std::string_view key);

}  // namespace zqw
