#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform_loader.h"
#include "plugin_library.h"

namespace zqw::host {

namespace platform {

void* OpenLibrary(const std::filesystem::path& path) {
  // LoadLibrary looks a relative path up in the executable's and the
  // system's folders before the current one; a host names a file from its
  // current folder, so make that explicit.
  const std::filesystem::path file = std::filesystem::absolute(path);
  // The wide function names any folder (the narrow one only those whose name
  // the ANSI code page can write), and any length in the long form.
  constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
  std::wstring name = file.wstring();
  if (name.size() >= MAX_PATH && !name.starts_with(kLongPathPrefix))
    name.insert(0, kLongPathPrefix);
  HMODULE library = LoadLibraryW(name.c_str());
  if (library == nullptr) {
    throw std::runtime_error("cannot load " + path.string() + " (Windows error " +
                             std::to_string(GetLastError()) + ")");
  }
  return library;
}

void CloseLibrary(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform

std::filesystem::path ExecutableDirectory() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw std::runtime_error("cannot find the executable's own path");
    if (length < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), length)).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path LibraryFileName() {
  return "ZQWFormattingAPI.dll";
}

}  // namespace zqw::host
