#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "platform_loader.h"
#include "plugin_library.h"

namespace zqw::host {

namespace platform {

void* OpenLibrary(const std::filesystem::path& path) {
  // dlopen takes a name without a slash from the search path, not from the
  // current folder; a host names a file, so make that explicit.
  const std::filesystem::path file = path.has_parent_path() ? path : "." / path;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error(std::string("cannot load ") + dlerror());
  return library;
}

void CloseLibrary(void* library) {
  dlclose(library);
}

void* FindExport(void* library, const char* name) {
  return dlsym(library, name);
}

// An ELF shared library carries no version of its own; the plug-in is built
// with its host tools from one project, whose version it bears.
std::string LibraryVersion(void*) {
  return ZQW_PROJECT_VERSION;
}

}  // namespace platform

std::filesystem::path ExecutableDirectory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::filesystem::path LibraryFileName() {
  return "ZQWFormattingAPI.so";
}

}  // namespace zqw::host
