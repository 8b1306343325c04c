#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "ZQWFormattingAPI.h"

namespace zqw::host {

// The five functions of the plug-in, resolved by name as a host resolves them.
struct PluginApi {
  ZQWGetNbFunctionFn getNbFunction;
  ZQWGetFunctionIDListFn getFunctionIdList;
  ZQWFreeArrayFn freeArray;
  ZQWFunctionCallFn functionCall;
  ZQWFreeDataFn freeData;
};

// The plug-in loaded at run time from a file, unloaded on destruction.
class PluginLibrary {
 public:
  // Loads the library and resolves its five exports; throws std::runtime_error
  // naming the library and what went wrong.
  explicit PluginLibrary(const std::filesystem::path& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const PluginApi& api() const { return api_; }

  // The version the library carries ("1.4.0.0", from the DLL's version
  // resource on Windows; the project's version on Linux, where a shared
  // library carries none), or an empty text when it has none.
  std::string version() const;

 private:
  void* handle_ = nullptr;
  PluginApi api_{};
};

// The folder that holds the running executable.
std::filesystem::path ExecutableDirectory();

// The plug-in's file name on this platform ("ZQWFormattingAPI.so" or ".dll").
std::filesystem::path LibraryFileName();

}  // namespace zqw::host
