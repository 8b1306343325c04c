/*
 * Opens a plug-in through the platform functions and binds its five exports by name in the
 * constructor, so that an object which exists has every one of them resolved and keeps the library
 * open until its destructor closes it.
 */
#include "plugin_library.h"

#include <stdexcept>
#include <string>

#include "platform_loader.h"

namespace zqw::host {
namespace {

template <typename Function>
void Resolve(Function& function, void* library, const char* name,
             const std::filesystem::path& path) {
  void* address = platform::FindExport(library, name);
  if (address == nullptr) {
    throw std::runtime_error(path.string() + ": the library does not export " + name);
  }
  function = reinterpret_cast<Function>(address);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::filesystem::path& path)
    : handle_(platform::OpenLibrary(path)) {
  try {
    Resolve(api_.getNbFunction, handle_, "GetNbFunction", path);
    Resolve(api_.getFunctionIdList, handle_, "GetFunctionIDList", path);
    Resolve(api_.freeArray, handle_, "FreeArray", path);
    Resolve(api_.functionCall, handle_, "FunctionCall", path);
    Resolve(api_.freeData, handle_, "FreeData", path);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so a missing export has
    // to close the library here.
    platform::CloseLibrary(handle_);
    throw;
  }
}

std::string PluginLibrary::version() const {
  return platform::LibraryVersion(handle_);
}

std::filesystem::path PluginLibrary::loadedPath() const {
  return platform::LoadedPath(handle_);
}

PluginLibrary::~PluginLibrary() {
  platform::CloseLibrary(handle_);
}

}  // namespace zqw::host
