#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host_paths.h"
#include "library_identity.h"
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

// The path of a loaded module, or of the executable for a null handle, in
// the wide form that names any folder.
std::wstring ModuleFileName(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

namespace platform {

void* OpenLibrary(const std::filesystem::path& path) {
  // LoadLibrary looks a relative path up in the executable's and the
  // system's folders before the current one; a host names a file from its
  // current folder, so make that explicit. The wide function names any
  // folder (the narrow one only those whose name the ANSI code page can
  // write), and any length in the long form.
  HMODULE library = LoadLibraryW(AnyLengthPath(path).c_str());
  if (library != nullptr) return library;
  const DWORD error = GetLastError();
  const std::string reason = MismatchReason(path, ExecutablePath().stem().string());
  throw std::runtime_error(
      "cannot load " + PathForMessage(path) + ": " +
      (reason.empty() ? DescribeWindowsError(error, PathForMessage(path.filename())) : reason));
}

void CloseLibrary(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::filesystem::path LoadedPath(void* library) {
  return ModuleFileName(static_cast<HMODULE>(library));
}

// Read from the loaded module's file, as Explorer reads it.
std::string LibraryVersion(void* library) {
  const std::wstring path = ModuleFileName(static_cast<HMODULE>(library));
  if (path.empty()) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
  return FixedFileVersion(block);
}

}  // namespace platform

std::filesystem::path ExecutablePath() {
  const std::wstring path = ModuleFileName(nullptr);
  if (path.empty()) throw std::runtime_error("cannot find the executable's own path");
  return path;
}

std::filesystem::path ExecutableDirectory() {
  return ExecutablePath().parent_path();
}

std::filesystem::path LibraryFileName() {
  return "ZQWFormattingAPI.dll";
}

}  // namespace zqw::host
