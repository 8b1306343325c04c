#pragma once

// The built plug-in staged as a host installs it: a copy in a folder of its
// own, with an INI file beside it when one is wanted.

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "plugin_library.h"

namespace zqw::host {

// The plug-in as built, beside the running executable.
std::filesystem::path BuiltLibraryPath();

// A new, empty folder under the system's temporary folder.
std::filesystem::path MakeTemporaryDirectory();

// A new, empty temporary folder, removed with all it holds on destruction.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Copies the library file `source` into `folder` (made if needed) as
// `fileName`; returns the copy's path.
std::filesystem::path StageLibraryCopy(const std::filesystem::path& folder,
                                       const std::filesystem::path& fileName = LibraryFileName(),
                                       const std::filesystem::path& source = BuiltLibraryPath());

// Writes `ini` into `folder` as ZQWFormattingAPI.ini, byte for byte,
// replacing any; returns its path.
std::filesystem::path WriteIniBeside(const std::filesystem::path& folder, std::string_view ini);

// The built plug-in, copied into a temporary folder of its own and loaded
// from there, with `ini` (when given) beside it as ZQWFormattingAPI.ini. Each
// instance is a separate module with its own cached labels and templates.
class StagedLibrary {
 public:
  explicit StagedLibrary(std::optional<std::string_view> ini = std::nullopt);
  StagedLibrary(const StagedLibrary&) = delete;
  StagedLibrary& operator=(const StagedLibrary&) = delete;

  const PluginApi& api() const { return library_->api(); }
  const std::filesystem::path& directory() const { return folder_.path(); }
  std::filesystem::path iniPath() const;

 private:
  // In this order, so that the library is unloaded before its folder goes:
  // Windows keeps a loaded module's file open.
  TemporaryFolder folder_;
  std::unique_ptr<PluginLibrary> library_;
};

}  // namespace zqw::host
