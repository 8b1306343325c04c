// The module where there is no Windows: its path from the dynamic loader, and
// what it does when the loader attaches it to a process and detaches it.

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "module_file_name.h"
#include "module_paths.h"
#include "released_at_unload.h"

// This library's own handle, which the C++ run-time ties its exit handlers
// to (crtbegin defines it in every shared object).
extern "C" void* __dso_handle;

namespace zqw::platform {
namespace {

// An object inside this module, to ask the loader which file holds it.
const char kModuleAnchor = 0;

// The folder the process was in when the loader mapped the module, against
// which the loader resolved a relative library path. Taken at load into room
// of its own, which needs no memory that could run out; empty if the folder
// could not be had.
char folderAtLoad[PATH_MAX];

// Whether the process has begun to exit, as the handler registered at load
// notes it; and whether that handler could be registered at all.
std::atomic<bool> processExiting{false};
bool exitWatched = false;

void NoteProcessExit(void*) {
  processExiting.store(true);
}

// The loader runs this when the library is loaded, after its static objects
// are built and before the host can call it, and while the current folder
// is still the one a relative library path was given against.
[[gnu::constructor]] void AttachToProcess() {
  // Tied to this library by its handle, so that dlclose removes it with the
  // library. Not atexit, which the thread sanitizer's run-time registers
  // for the whole process, to be called after the library is gone.
  exitWatched = abi::__cxa_atexit(NoteProcessExit, nullptr, &__dso_handle) == 0;
  if (::getcwd(folderAtLoad, sizeof folderAtLoad) == nullptr) folderAtLoad[0] = '\0';
  try {
    ObtainModulePaths(&kModuleAnchor);
  } catch (...) {
    // Out of memory at load: the first configuration read fills them instead,
    // from the loader's record and the folder taken above.
  }
}

// Runs from the library's .fini_array both when the host unloads it and when
// the process exits, and tells the two apart by glibc's order. At exit, the
// handler above runs among the exit handlers, before the loader's own runs
// this; the host's other threads and its exit handlers registered before the
// load may still call in afterwards, so nothing is released. At dlclose, this
// runs before the library's handlers do (crtbegin's __cxa_finalize comes
// last), and the host promises that no call runs: everything kept goes back.
// Without the handler, exit cannot be told from unload: nothing is released.
[[gnu::destructor]] void DetachFromProcess() {
  if (exitWatched && !processExiting.load()) ReleaseEverythingKept();
}

}  // namespace

std::optional<std::string> ModuleFileName(ModuleHandle module) {
  Dl_info info{};
  if (dladdr(module != nullptr ? module : &kModuleAnchor, &info) == 0 ||
      info.dli_fname == nullptr || *info.dli_fname == '\0') {
    return std::nullopt;
  }
  // The path stays as the loader resolved it: collapsing "link/.." by its
  // letters would name another folder when link is a symbolic link.
  const std::string_view loaderPath = info.dli_fname;
  if (loaderPath.starts_with('/')) return std::string(loaderPath);
  if (folderAtLoad[0] != '/') return std::nullopt;
  return std::string(folderAtLoad) + '/' + std::string(loaderPath);
}

}  // namespace zqw::platform
