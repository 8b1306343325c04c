#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ini_file.h"

namespace zqw {

// The default of each value the formatters read from the INI file.
inline constexpr std::string_view kUndefinedLabel = "Undefined label";

// Thrown when the INI file could not be read for a reason that may pass (each
// platform's reader lists them): the caller keeps nothing and a later call
// reads again. A plain tag, so that throwing it needs nothing of what ran out
// (the sanitizers' check of a polymorphic class needs a descriptor).
struct TransientReadFailure {};

// ReadProfileValue on the INI file beside the module (named as the module,
// with ".ini"), read anew on every call; callers keep what they need.
std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue);

// The identity of the INI file beside the module as it is now, or nullopt if
// there is none to read or its identity cannot be had.
std::optional<platform::FileIdentity> IdentifyConfigFile();

}  // namespace zqw
