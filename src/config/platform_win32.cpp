// The platform layer on Windows: the module's path from the loader, the INI
// file read by the system's own reader, and the attach notification.

#include <windows.h>

#include <cstddef>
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

HMODULE ToModule(ModuleHandle module) {
  if (module == nullptr) return reinterpret_cast<HMODULE>(&__ImageBase);
  return static_cast<HMODULE>(const_cast<void*>(module));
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

std::uint32_t ReadProfileString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

}  // namespace zqw::platform

// The C++ run-time's release of the reserve it keeps for throwing exceptions
// when memory runs out (libstdc++ declares it in no header). The reserve is
// taken from the C run-time's heap, which outlives the module, when the module
// is loaded.
namespace __gnu_cxx {
void __freeres() noexcept;
}

// The loader calls this once the module's static objects are built and before
// the host can call an export: the module learns where it lies, with its own
// handle. When the host unloads the module, the run-time's exception reserve
// goes back to the heap, which would otherwise keep it after every unload; at
// process exit there is nothing to give back. Thread notifications need nothing.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    try {
      zqw::ObtainModulePaths(module);
    } catch (...) {
      // Out of memory at load: the first configuration read fills them instead.
    }
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    __gnu_cxx::__freeres();
  }
  return TRUE;
}
