#include "module_paths.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "fill_gate.h"
#include "module_file_name.h"
#include "released_at_unload.h"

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

// The module's paths, filled by the first request that succeeds and released
// at unload (released_at_unload.h). Empty before any constructor or the
// attach notification runs (constant initialisation), so that no constructor
// can overwrite a filled record. Not a static of ObtainModulePaths, whose
// guard would keep a kernel object per load on Windows
// (runtime_objects_win32.cpp). The record is built whole before it is
// published, so a child forked while its parent built one finds none, and
// fills its own.
class FilledModulePaths final : public platform::ReleasedAtUnload {
 public:
  constexpr FilledModulePaths() = default;

  const ModulePaths* Get() const { return filled_.load(std::memory_order_acquire); }
  const ModulePaths& Publish(std::unique_ptr<ModulePaths> paths) {
    ReleaseAtUnload();
    filled_.store(paths.get(), std::memory_order_release);
    return *paths.release();
  }
  platform::FillGate& fillLock() { return fillLock_; }

 private:
  void Release() noexcept override { delete filled_.exchange(nullptr, std::memory_order_relaxed); }

  std::atomic<const ModulePaths*> filled_{nullptr};
  platform::FillGate fillLock_;
};

constinit FilledModulePaths modulePaths;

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
  if (const ModulePaths* filled = modulePaths.Get()) return *filled;
  // Filled by the first request; if that one fails (memory runs out), the
  // next request fills it again.
  const std::lock_guard fillLock(modulePaths.fillLock());
  if (const ModulePaths* filled = modulePaths.Get()) return *filled;
  const std::optional<std::string> fullPath = platform::ModuleFileName(module);
  return modulePaths.Publish(std::make_unique<ModulePaths>(
      fullPath ? DeriveModulePaths(*fullPath, kNativePathStyle) : ModulePaths{}));
}

#if defined(ZQW_FUZZ_MODULE_RESET)
void SetModulePathsForFuzzing(std::string_view fullPath) {
  delete modulePaths.Get();
  modulePaths.Publish(std::make_unique<ModulePaths>(DeriveModulePaths(fullPath, kNativePathStyle)));
}
#endif

}  // namespace zqw
