#include "module_paths.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "first_fill_lock.h"

namespace zqw {
namespace {

constexpr char Separator(PathStyle style) {
  return style == PathStyle::kWindows ? '\\' : '/';
}

// Only a path rooted the platform's usual way names the module's own folder:
// "X:\..." on Windows (its first backslash at position 2, which leaves out
// network paths), "/..." elsewhere.
bool IsRootedPath(std::string_view path, PathStyle style) {
  if (style == PathStyle::kWindows) return path.find('\\') == 2;
  return path.starts_with('/');
}

// The module's paths, filled by the first request that succeeds. Empty
// before any constructor or the attach notification runs (constant
// initialisation), so that no constructor can overwrite a filled record. Not
// a static of ObtainModulePaths: the run-time's guard of a function's static
// takes a lock of its own, which some Windows run-times make a kernel object
// for at every load and never close.
constinit std::optional<ModulePaths> modulePaths;
constinit std::atomic<bool> modulePathsFilled{false};

}  // namespace

std::string ModulePaths::IniFilePath() const {
  // Without an INI file name the directory alone would remain, which names
  // no INI file: read nothing rather than hand a folder to the reader.
  if (iniFileName.empty()) return {};
  return moduleDirectory + iniFileName;
}

ModulePaths DeriveModulePaths(std::string_view fullPath, PathStyle style) {
  ModulePaths paths;
  const auto lastSeparator = fullPath.rfind(Separator(style));
  if (lastSeparator == std::string_view::npos || !IsRootedPath(fullPath, style)) return paths;
  paths.moduleDirectory = fullPath.substr(0, lastSeparator + 1);
  paths.moduleFileName = fullPath.substr(lastSeparator + 1);
  const auto lastPeriod = paths.moduleFileName.rfind('.');
  if (lastPeriod == std::string::npos) return paths;
  paths.iniFileName = paths.moduleFileName.substr(0, lastPeriod) + ".ini";
  return paths;
}

const ModulePaths& ObtainModulePaths(platform::ModuleHandle module) {
  if (modulePathsFilled.load(std::memory_order_acquire)) return *modulePaths;
  // Filled by the first request; if that one fails (memory runs out), the
  // next request fills it again.
  platform::FirstFillLock fillLock(platform::FirstFill::kModulePaths);
  const std::lock_guard lock(fillLock);
  if (!modulePathsFilled.load(std::memory_order_relaxed)) {
    const std::optional<std::string> fullPath = platform::ModuleFileName(module);
    modulePaths = fullPath ? DeriveModulePaths(*fullPath, kNativePathStyle) : ModulePaths{};
    modulePathsFilled.store(true, std::memory_order_release);
  }
  return *modulePaths;
}

#if defined(ZQW_FUZZ_MODULE_RESET)
void SetModulePathsForFuzzing(std::string_view fullPath) {
  modulePaths = DeriveModulePaths(fullPath, kNativePathStyle);
  modulePathsFilled.store(true, std::memory_order_release);
}
#endif

}  // namespace zqw
