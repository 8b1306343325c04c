#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform_loader.h"
#include "plugin_library.h"

namespace zqw::host {
namespace {

// The system's own words for a Windows error about `subject`, as dlerror
// gives them on Linux, with the number for a search.
std::string DescribeWindowsError(DWORD error, const std::string& subject) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words(text != nullptr ? text : "", length);
  LocalFree(text);
  words.erase(words.find_last_not_of(" \t\r\n") + 1);
  // Some messages name their subject "%1" ("%1 is not a valid Win32
  // application"); inserts are not expanded, since others need arguments of
  // their own.
  if (const auto insert = words.find("%1"); insert != std::string::npos) {
    words.replace(insert, 2, subject);
  }
  const std::string number = "Windows error " + std::to_string(error);
  return words.empty() ? number : words + " (" + number + ")";
}

// The fixed file version of a version resource, as "1.4.0.0".
std::string FixedFileVersion(const std::vector<char>& block) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  return std::to_string(HIWORD(fixed.dwFileVersionMS)) + '.' +
         std::to_string(LOWORD(fixed.dwFileVersionMS)) + '.' +
         std::to_string(HIWORD(fixed.dwFileVersionLS)) + '.' +
         std::to_string(LOWORD(fixed.dwFileVersionLS));
}

}  // namespace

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
    const DWORD error = GetLastError();
    throw std::runtime_error("cannot load " + path.string() + ": " +
                             DescribeWindowsError(error, path.filename().string()));
  }
  return library;
}

void CloseLibrary(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// Read from the loaded module's file, as Explorer reads it.
std::string LibraryVersion(void* library) {
  char path[MAX_PATH + 1] = {};
  const DWORD pathLength = GetModuleFileNameA(static_cast<HMODULE>(library), path, MAX_PATH);
  if (pathLength == 0 || pathLength >= MAX_PATH) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path, 0, size, block.data())) return {};
  return FixedFileVersion(block);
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
