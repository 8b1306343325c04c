/*
 * Converts file names between a host's text and filesystem paths, with one set of definitions for
 * Windows and a pass-through set for other systems.
 */
#include "host_paths.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zqw::host {

#if defined(_WIN32)

std::filesystem::path PathFromArgument(std::string_view argument) {
  // The char8_t view makes the path constructor decode UTF-8; plain char would be read in the ANSI
  // code page.
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(argument.data()), argument.size()));
}

std::string PathForMessage(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path AnyLengthPath(const std::filesystem::path& path) {
  constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
  std::error_code failed;
  std::wstring name = std::filesystem::absolute(path, failed).wstring();
  if (failed) return path;
  // MAX_PATH (260) counts the NUL, so a name of 259 characters stays as it is and one of 260 gets
  // the prefix, but never twice.
  if (name.size() >= MAX_PATH && !name.starts_with(kLongPathPrefix)) {
    // The long form takes no "/" or "." of its own: the path is made plain first.
    name = std::filesystem::path(name).lexically_normal().make_preferred().wstring();
    name.insert(0, kLongPathPrefix);
  }
  return name;
}

#else

std::filesystem::path PathFromArgument(std::string_view argument) {
  return std::string(argument);
}

std::string PathForMessage(const std::filesystem::path& path) {
  return path.string();
}

std::filesystem::path AnyLengthPath(const std::filesystem::path& path) {
  return path;
}

#endif

}  // namespace zqw::host
