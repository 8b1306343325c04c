// The module on Windows: its path from the loader, and what it does when the
// loader attaches it to a process and detaches it.
//
// The path goes through the system's wide-character function: the narrow one
// cannot name a folder whose name holds characters outside the ANSI code page
// (a Japanese folder on a Western Windows) or whose path is longer than
// MAX_PATH, and would leave the module with its defaults there. It is kept in
// UTF-8, which names every such folder and leaves the separators and periods
// that the module's paths are derived from as they are.

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "long_path_win32.h"
#include "module_file_name.h"
#include "module_paths.h"
#include "released_at_unload.h"
#include "runtime_objects_win32.h"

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

// Whether `text` holds a UTF-16 surrogate that is not one half of a pair.
// Windows before Vista has no flag that makes the conversion refuse one.
bool HasLoneSurrogate(std::wstring_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const wchar_t unit = text[at];
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    const bool pairs =
        unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
    if (!pairs) return true;
    ++at;
  }
  return false;
}

// `text` in UTF-8, or nullopt if it holds a lone surrogate, which no UTF-8
// text can stand for (and which would then name another file).
std::optional<std::string> ToUtf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  if (HasLoneSurrogate(text)) return std::nullopt;
  const int sourceLength = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), sourceLength, nullptr, 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), sourceLength, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// The module's path as the loader gives it, grown past any buffer.
std::optional<std::wstring> WideModuleFileName(HMODULE module) {
  std::wstring path(kFirstPathBufferSize, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A path that fills the whole buffer was cut to it: read it again whole.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::optional<std::string> ModuleFileName(ModuleHandle module) {
  const std::optional<std::wstring> path = WideModuleFileName(ToModule(module));
  if (!path) return std::nullopt;
  return ToUtf8(WithoutLongPathPrefix(*path));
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
// handle. When the host unloads the module, what the module kept goes back
// (released_at_unload.h), the run-time's exception reserve
// goes back to the heap and the objects that its run-time made are released
// (runtime_objects_win32.cpp says why); at process exit there is nothing to
// give back. Thread notifications need nothing.
//
// At the unload the loader has already run the thread-local storage's
// clean-up for this thread, and no other thread is in the module; what the
// run-time still does afterwards (the frame registry's release) takes its
// lock with no one else holding it, which never waits on the semaphore.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    try {
      zqw::ObtainModulePaths(module);
    } catch (...) {
      // Out of memory at load: the first configuration read fills them instead.
    }
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    zqw::platform::ReleaseEverythingKept();
    __gnu_cxx::__freeres();
    zqw::platform::ReleaseRuntimeObjects();
  }
  return TRUE;
}
