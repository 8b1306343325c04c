#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ini_file.h"

namespace zqw {

// The default of each value the formatters read from the INI file.
inline constexpr std::string_view kUndefinedLabel = "Undefined label";

// Thrown when the INI file could not be read for a reason that may pass (no
// file descriptors or kernel memory, a device or network error, on Windows a
// lock held by another program): the caller keeps nothing, so that a later
// call reads again. A plain tag, so that throwing it needs nothing more of
// what ran out (the sanitizers' check of a polymorphic class needs a
// descriptor).
struct TransientReadFailure {};

// The value of `key` in `section` of the INI file beside the module (named as
// the module, with ".ini"), or `defaultValue` when there is no such file, no
// such section or key. The file is read anew on every call; callers keep what
// they need. Throws TransientReadFailure as above, and std::bad_alloc.
std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue);

// The identity of the INI file beside the module as it is now, or nullopt if
// there is none to read or its identity cannot be had.
std::optional<platform::FileIdentity> IdentifyConfigFile();

}  // namespace zqw
