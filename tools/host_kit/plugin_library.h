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

  // The version the library's file carries ("1.4.0.0", from the DLL's
  // version resource on Windows; "1.4.0" from the .so's version note on
  // Linux), or an empty text when it has none.
  std::string version() const;

  // The file the loader found for the library, as the library itself sees
  // its own path; empty if the platform cannot tell.
  std::filesystem::path loadedPath() const;

 private:
  void* handle_ = nullptr;
  PluginApi api_{};
};

// The running executable's file, and the folder that holds it.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableDirectory();

// The plug-in's file name on this platform ("ZQWFormattingAPI.so" or ".dll").
std::filesystem::path LibraryFileName();

}  // namespace zqw::host
