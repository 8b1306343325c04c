#include "config.h"

#include <cstdint>
#include <limits>
#include <memory>

#include "module_paths.h"
#include "platform.h"

namespace zqw {
namespace {

// A value of up to 254 characters is read in one pass.
constexpr std::uint32_t kFirstBufferSize = 256;
constexpr std::uint32_t kMaxPasses = 16777215;

}  // namespace

std::string ReadProfileValue(const std::string& iniPath, std::string_view section,
                             std::string_view key, std::string_view defaultValue) {
  const std::string sectionText(section);
  const std::string keyText(key);
  const std::string defaultText(defaultValue);
  std::uint32_t size = kFirstBufferSize;
  for (std::uint32_t pass = 0; pass < kMaxPasses; ++pass) {
    const auto buffer = std::make_unique<char[]>(size);
    const std::uint32_t copied =
        platform::ReadProfileString(sectionText.c_str(), keyText.c_str(), defaultText.c_str(),
                                    buffer.get(), size, iniPath.c_str());
    // The reader cuts to size - 1 characters, and Windows cuts a quoted value
    // one character shorter still (its closing quote takes the last place):
    // only a result shorter than both is known to be whole.
    if (copied + 2 < size) return std::string(buffer.get(), copied);
    if (size > std::numeric_limits<std::uint32_t>::max() / 2) break;
    size *= 2;
  }
  return defaultText;
}

std::string ReadConfigString(std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
  const std::string iniPath = ObtainModulePaths().IniFilePath();
  if (iniPath.empty()) return std::string(defaultValue);
  return ReadProfileValue(iniPath, section, key, defaultValue);
}

}  // namespace zqw
