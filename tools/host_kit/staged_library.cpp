/*
 * Copies the built plug-in into a fresh temporary folder, puts an INI file beside it on request,
 * and loads that copy. The StagedLibrary constructor relies on its folder member being made first,
 * and removing the folder is left to TemporaryFolder.
 */
#include "staged_library.h"

#include <atomic>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace zqw::host {
namespace {

constexpr const char* kIniFileName = "ZQWFormattingAPI.ini";

}  // namespace

std::filesystem::path BuiltLibraryPath() {
  return ExecutableDirectory() / LibraryFileName();
}

std::filesystem::path MakeTemporaryDirectory() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    const auto name = "zqw-test-" + std::to_string(random()) + "-" + std::to_string(counter++);
    auto path = std::filesystem::temp_directory_path() / name;
    // create_directory returns false when the folder already exists, so a taken name leads to
    // another try, while other failures throw.
    if (std::filesystem::create_directory(path)) return path;
  }
}

TemporaryFolder::TemporaryFolder() : path_(MakeTemporaryDirectory()) {}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path StageLibraryCopy(const std::filesystem::path& folder,
                                       const std::filesystem::path& fileName,
                                       const std::filesystem::path& source) {
  std::filesystem::create_directories(folder);
  // Without copy options, copy_file throws when the target exists, so each name can be staged once
  // per folder.
  std::filesystem::copy_file(source, folder / fileName);
  return folder / fileName;
}

std::filesystem::path WriteIniBeside(const std::filesystem::path& folder, std::string_view ini) {
  const std::filesystem::path path = folder / kIniFileName;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(ini.data(), static_cast<std::streamsize>(ini.size()));
  return path;
}

StagedLibrary::StagedLibrary(std::optional<std::string_view> ini) {
  const std::filesystem::path library = StageLibraryCopy(directory());
  // An empty text still makes an empty INI file; only nullopt leaves none.
  if (ini) WriteIniBeside(directory(), *ini);
  library_ = std::make_unique<PluginLibrary>(library);
}

std::filesystem::path StagedLibrary::iniPath() const {
  return directory() / kIniFileName;
}

}  // namespace zqw::host
