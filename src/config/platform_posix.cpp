// The platform layer where there is no Windows: the module's path from the
// dynamic loader, the INI file read by the module's own reader, and the
// attach notification from the loader's constructors.

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "ini_reader.h"
#include "module_paths.h"
#include "platform.h"

namespace zqw::platform {
namespace {

// An object inside this module, to ask the loader which file holds it.
const char kModuleAnchor = 0;

// The bytes of a regular file, or nullopt. Anything else at the path (a
// folder, a pipe that would block, a file that cannot be read) is no file.
std::optional<std::string> ReadWholeFile(const char* path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // A read that fails (EIO, say) is reported by libstdc++'s stream buffer
  // with an exception, not through the stream's state.
  try {
    std::string contents;
    std::array<char, 64 * 1024> chunk;  // whole blocks: a large value is read in few steps
    while (file.read(chunk.data(), chunk.size()), file.gcount() > 0) {
      contents.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad()) return std::nullopt;
    return contents;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

std::uint32_t CopyCut(const std::string& text, char* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  const auto copied = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return copied;
}

// The loader runs this when the library is loaded, after its static objects
// are built and before the host can call it, and while the current folder
// is still the one a relative library path was given against.
[[gnu::constructor]] void AttachToProcess() {
  try {
    ObtainModulePaths(&kModuleAnchor);
  } catch (...) {
    // Out of memory at load: the first configuration read fills them instead.
  }
}

}  // namespace

std::optional<std::string> ModuleFileName(ModuleHandle module) {
  Dl_info info{};
  if (dladdr(module != nullptr ? module : &kModuleAnchor, &info) == 0 ||
      info.dli_fname == nullptr || *info.dli_fname == '\0') {
    return std::nullopt;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(info.dli_fname, error);
  if (error) return std::nullopt;
  return absolute.lexically_normal().string();
}

std::uint32_t ReadProfileString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  std::optional<std::string> value;
  if (const auto contents = ReadWholeFile(path)) value = FindIniValue(*contents, section, key);
  return CopyCut(value ? *value : std::string(defaultValue), buffer, size);
}

}  // namespace zqw::platform
