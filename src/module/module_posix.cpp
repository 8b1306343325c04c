// The module where there is no Windows: its path from the dynamic loader, and
// what it does when the loader's constructors attach it to a process.

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "module_file_name.h"
#include "module_paths.h"

namespace zqw::platform {
namespace {

// An object inside this module, to ask the loader which file holds it.
const char kModuleAnchor = 0;

// The folder the process was in when the loader mapped the module, against
// which the loader resolved a relative library path. Taken at load into room
// of its own, which needs no memory that could run out; empty if the folder
// could not be had.
char folderAtLoad[PATH_MAX];

// The loader runs this when the library is loaded, after its static objects
// are built and before the host can call it, and while the current folder
// is still the one a relative library path was given against.
[[gnu::constructor]] void AttachToProcess() {
  if (::getcwd(folderAtLoad, sizeof folderAtLoad) == nullptr) folderAtLoad[0] = '\0';
  try {
    ObtainModulePaths(&kModuleAnchor);
  } catch (...) {
    // Out of memory at load: the first configuration read fills them instead,
    // from the loader's record and the folder taken above.
  }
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
