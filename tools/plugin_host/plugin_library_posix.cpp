/*
 * Loads the plug-in with dlopen, fills the function table with dlsym and closes the library on
 * destruction. It also tells where the running executable lies and what the plug-in file is
 * called.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "plugin_library.h"

namespace zqw::host {
namespace {

void* Resolve(void* handle, const char* name, const std::filesystem::path& path) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error(path.string() + ": the library does not export " + name);
  }
  return symbol;
}

template <typename Function>
void ResolveInto(Function& function, void* handle, const char* name,
                 const std::filesystem::path& path) {
  // The target type is deduced from the PluginApi field, so that field's declared type must match
  // the export's real signature.
  function = reinterpret_cast<Function>(Resolve(handle, name, path));
}

}  // namespace

PluginLibrary::PluginLibrary(const std::filesystem::path& path) {
  // dlopen takes a name without a slash from the search path, not from the
  // current folder; a host names a file, so make that explicit.
  const std::filesystem::path file = path.has_parent_path() ? path : "." / path;
  // RTLD_NOW makes an unresolved symbol fail here rather than at a first call; RTLD_LOCAL keeps
  // the plug-in's symbols from serving libraries loaded later.
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + dlerror());
  try {
    ResolveInto(api_.getNbFunction, handle_, "GetNbFunction", path);
    ResolveInto(api_.getFunctionIdList, handle_, "GetFunctionIDList", path);
    ResolveInto(api_.freeArray, handle_, "FreeArray", path);
    ResolveInto(api_.functionCall, handle_, "FunctionCall", path);
    ResolveInto(api_.freeData, handle_, "FreeData", path);
  } catch (...) {
    // A throwing constructor gets no destructor call, so the handle is closed here.
    dlclose(handle_);
    throw;
  }
}

PluginLibrary::~PluginLibrary() {
  dlclose(handle_);
}

std::filesystem::path ExecutableDirectory() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::filesystem::path LibraryFileName() {
  return "ZQWFormattingAPI.so";
}

}  // namespace zqw::host
