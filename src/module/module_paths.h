#pragma once

#include <string>
#include <string_view>

#include "module_handle.h"

namespace zqw {

// Where the module lies and which INI file it reads: filled once per process
// from the module's own full path.
struct ModulePaths {
  std::string moduleFileName;   // what follows the last separator of the full path
  std::string iniFileName;      // the module file name up to its last period, then ".ini"
  std::string moduleDirectory;  // the full path through its last separator

  // The INI file beside the module, or the empty text when there is none to read.
  std::string IniFilePath() const;
};

// The two ways a full path is written: "C:\dir\file.dll" on Windows,
// "/dir/file.so" elsewhere.
enum class PathStyle { kWindows, kPosix };

#if defined(_WIN32)
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// The three texts of a module at `fullPath`. A path that is not absolute in
// its style (a Windows one must begin "X:\"; a network path "\\server\..."
// is not taken) leaves all three empty; a file name without a period leaves
// the INI file name empty.
ModulePaths DeriveModulePaths(std::string_view fullPath, PathStyle style);

// The module's paths, filled by the first request from `module` (the attach
// notification's own handle); later requests get them unchanged.
const ModulePaths& ObtainModulePaths(platform::ModuleHandle module = nullptr);

#if defined(ZQW_FUZZ_MODULE_RESET)
// Fuzz build only: takes the module to lie at `fullPath`, so that a fuzz input
// chooses the INI file read. No call may run meanwhile.
void SetModulePathsForFuzzing(std::string_view fullPath);
#endif

}  // namespace zqw
