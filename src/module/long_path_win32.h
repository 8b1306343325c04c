#pragma once

// The long form of a Windows path, for the module's own path and the INI file's.

#include <string>
#include <string_view>

namespace zqw::platform {

// Lets a wide-character file function take a path past MAX_PATH; it turns off
// the system's tidying of the path, which a path from the loader does not need.
inline constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";

// A module loaded by the long form of its path may be named by it: the drive
// path behind the prefix is the module's path ("\\?\UNC\..." is a network
// path, which stays as it is and is not taken).
inline std::wstring WithoutLongPathPrefix(std::wstring path) {
  if (path.starts_with(kLongPathPrefix) && path.find(L':') == kLongPathPrefix.size() + 1) {
    path.erase(0, kLongPathPrefix.size());
  }
  return path;
}

}  // namespace zqw::platform
