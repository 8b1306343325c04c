// The platform layer on Windows: the module's path from the loader, the INI
// file read by the system's own reader (which copies into the caller's buffer,
// so a long value is asked for again with a larger one), and the attach
// notification.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "module_paths.h"
#include "platform.h"

// The linker places this at the start of the module that it links: its
// address is the module's own handle, in the DLL as in an executable.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace zqw::platform {
namespace {

// Room for the usual path; a longer one is read again with more.
constexpr std::size_t kFirstPathBufferSize = 1024;

// A value of up to 254 characters is read in one pass.
constexpr std::uint32_t kFirstValueBufferSize = 256;
constexpr std::uint32_t kMaxValuePasses = 16777215;

HMODULE ToModule(ModuleHandle module) {
  if (module == nullptr) return reinterpret_cast<HMODULE>(&__ImageBase);
  return static_cast<HMODULE>(const_cast<void*>(module));
}

// The system's reader: copies the value of `key` in `section` of the file at
// `path` (or `defaultValue` if the file, section or key is missing) into
// `buffer`, NUL-terminated and cut to fit `size`, and returns the number of
// characters copied.
std::uint32_t CopyProfileString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

}  // namespace

std::optional<std::string> ModuleFileName(ModuleHandle module) {
  const HMODULE handle = ToModule(module);
  std::string path(kFirstPathBufferSize, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(handle, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A path that fills the whole buffer was cut to it: read it again whole.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue) {
  const std::string sectionText(section);
  const std::string keyText(key);
  const std::string defaultText(defaultValue);
  std::uint32_t size = kFirstValueBufferSize;
  for (std::uint32_t pass = 0; pass < kMaxValuePasses; ++pass) {
    const auto buffer = std::make_unique<char[]>(size);
    const std::uint32_t copied =
        CopyProfileString(sectionText.c_str(), keyText.c_str(), defaultText.c_str(), buffer.get(),
                          size, path.c_str());
    // The reader cuts to size - 1 characters, and Windows cuts a quoted value
    // one character shorter still (its closing quote takes the last place):
    // only a result shorter than both is known to be whole.
    if (copied + 2 < size) return std::string(buffer.get(), copied);
    if (size > std::numeric_limits<std::uint32_t>::max() / 2) break;
    size *= 2;
  }
  return defaultText;
}

}  // namespace zqw::platform

// The loader calls this once the module's static objects are built and before
// the host can call an export: the module learns where it lies, with its own
// handle. Detaching and thread notifications need nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    try {
      zqw::ObtainModulePaths(module);
    } catch (...) {
      // Out of memory at load: the first configuration read fills them instead.
    }
  }
  return TRUE;
}
