#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ini_file.h"

namespace zqw {

// The default that the formatters give each value they read from the INI
// file.
inline constexpr std::string_view kUndefinedLabel = "Undefined label";

// What ReadConfigString throws when the INI file could not be read for a
// reason that may pass (the process lacks file descriptors or kernel memory,
// the device or the network file system reported an error, on Windows another
// program holds the file locked): the caller keeps nothing, so that a later call reads again. A
// plain tag, so that throwing it needs nothing more of what ran out (the
// sanitizers' check of a class with virtual functions needs a descriptor).
struct TransientReadFailure {};

// The value of `key` in `section` of the INI file beside the module (named as
// the module, with ".ini"), or `defaultValue` when there is no such file, no
// such section in it or no such key in the section. The file is read anew on
// every call; callers keep what they need. Throws TransientReadFailure as
// above, and std::bad_alloc when memory runs out.
std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue);

// The identity of the INI file beside the module as it is now, or nullopt if
// there is none to read or its identity cannot be had.
std::optional<platform::FileIdentity> IdentifyConfigFile();

}  // namespace zqw
