#include <dlfcn.h>
#include <link.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "host_paths.h"
#include "library_identity.h"
#include "platform_loader.h"
#include "plugin_library.h"

namespace zqw::host {

namespace platform {

void* OpenLibrary(const std::filesystem::path& path) {
  // dlopen takes a name without a slash from the search path, not from the
  // current folder; a host names a file, so make that explicit.
  const std::filesystem::path file = path.has_parent_path() ? path : "." / path;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library != nullptr) return library;
  const std::string loaderReason = dlerror();
  // The loader says "No such file" of a library built for another processor.
  const std::string reason = MismatchReason(path, ExecutablePath().stem().string());
  if (reason.empty()) throw std::runtime_error("cannot load " + loaderReason);
  throw std::runtime_error("cannot load " + PathForMessage(path) + ": " + reason);
}

void CloseLibrary(void* library) {
  dlclose(library);
}

void* FindExport(void* library, const char* name) {
  return dlsym(library, name);
}

// The loader keeps a relative path as it was given, against the current
// folder, which the module itself takes at load to make it whole.
std::filesystem::path LoadedPath(void* library) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return {};
  const std::filesystem::path path = map->l_name;
  std::error_code error;
  return path.is_relative() ? std::filesystem::current_path(error) / path : path;
}

// The plug-in's version note, read from the file the loader mapped.
std::string LibraryVersion(void* library) {
  const std::optional<LibraryIdentity> identity = IdentifyLibrary(LoadedPath(library));
  return identity && identity->version ? *identity->version : std::string();
}

}  // namespace platform

std::filesystem::path ExecutablePath() {
  return std::filesystem::read_symlink("/proc/self/exe");
}

std::filesystem::path ExecutableDirectory() {
  return ExecutablePath().parent_path();
}

std::filesystem::path LibraryFileName() {
  return "ZQWFormattingAPI.so";
}

}  // namespace zqw::host
