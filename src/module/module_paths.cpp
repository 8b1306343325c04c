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

// Only "X:\..." on Windows (first backslash at 2, which leaves out network
// paths) and "/..." elsewhere name the module's own folder.
bool IsRootedPath(std::string_view path, PathStyle style) {
  if (style == PathStyle::kWindows) return path.find('\\') == 2;
  return path.starts_with('/');
}

// Filled by the first request that succeeds. Constant-initialised, so that no
// constructor can overwrite a filled record, and not a static of
// ObtainModulePaths, whose guard would keep a kernel object per load on
// Windows. Built whole before it is published, so a child forked mid-build
// finds none and fills its own.
class FilledModulePaths final : public platform::ReleasedAtUnload {
 public:
  constexpr FilledModulePaths() : ReleasedAtUnload(&ReleaseFilled) {}

  const ModulePaths* Get() const { return filled_.load(std::memory_order_acquire); }
  const ModulePaths& Publish(std::unique_ptr<ModulePaths> paths) {
    ReleaseAtUnload();
    filled_.store(paths.get(), std::memory_order_release);
    return *paths.release();
  }
  platform::FillGate& fillLock() { return fillLock_; }

 private:
  static void ReleaseFilled(ReleasedAtUnload& record) noexcept {
    delete static_cast<FilledModulePaths&>(record).filled_.exchange(nullptr,
                                                                    std::memory_order_relaxed);
  }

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
  // If this fill runs out of memory, the next request fills it again.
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
