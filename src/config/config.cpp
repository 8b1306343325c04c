/*
 * Both functions fetch the module's INI path on each call and pass it to the platform layer,
 * keeping no state here.
 */
#include "config.h"

#include "ini_file.h"
#include "module/module_paths.h"

namespace zqw {

std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
  const std::string iniPath = ObtainModulePaths().IniFilePath();
  if (iniPath.empty()) return std::string(defaultValue);
  return platform::ReadProfileValue(iniPath, section, key, defaultValue);
}

std::optional<platform::FileIdentity> IdentifyConfigFile() {
  const std::string iniPath = ObtainModulePaths().IniFilePath();
  // Without an identity, CachedConfigValue cannot reuse a value configured empty, so it reads
  // again at the next use.
  if (iniPath.empty()) return std::nullopt;
  return platform::IdentifyFile(iniPath);
}

}  // namespace zqw
