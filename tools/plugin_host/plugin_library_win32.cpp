#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_library.h"

namespace zqw::host {
namespace {

template <typename Function>
void ResolveInto(Function& function, HMODULE module, const char* name,
                 const std::filesystem::path& path) {
  FARPROC symbol = GetProcAddress(module, name);
  if (symbol == nullptr) {
    throw std::runtime_error(path.string() + ": the library does not export " + name);
  }
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(symbol));
}

}  // namespace

PluginLibrary::PluginLibrary(const std::filesystem::path& path) {
  // LoadLibrary looks a relative path up in the executable's and the
  // system's folders before the current one; a host names a file from its
  // current folder, so make that explicit.
  const std::filesystem::path file = std::filesystem::absolute(path);
  HMODULE module = LoadLibraryA(file.string().c_str());
  if (module == nullptr) {
    throw std::runtime_error("cannot load " + path.string() + " (Windows error " +
                             std::to_string(GetLastError()) + ")");
  }
  handle_ = module;
  try {
    ResolveInto(api_.getNbFunction, module, "GetNbFunction", path);
    ResolveInto(api_.getFunctionIdList, module, "GetFunctionIDList", path);
    ResolveInto(api_.freeArray, module, "FreeArray", path);
    ResolveInto(api_.functionCall, module, "FunctionCall", path);
    ResolveInto(api_.freeData, module, "FreeData", path);
  } catch (...) {
    FreeLibrary(module);
    throw;
  }
}

PluginLibrary::~PluginLibrary() {
  FreeLibrary(static_cast<HMODULE>(handle_));
}

std::filesystem::path ExecutableDirectory() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw std::runtime_error("cannot find the executable's own path");
    if (length < buffer.size())
      return std::filesystem::path(std::string(buffer.data(), length)).parent_path();
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path LibraryFileName() {
  return "ZQWFormattingAPI.dll";
}

}  // namespace zqw::host
