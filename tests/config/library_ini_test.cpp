// The library finds the INI file beside itself, whatever path the host
// loaded it by and whatever the current folder is when it is called.

#include <gtest/gtest.h>

#include <filesystem>

#include "host_guards.h"
#include "plugin_library.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

constexpr const char* kIni = "[CONFIGURATION]\nDate.ErrorLabel=Date invalide\n";

// Day 32: the label takes the date's place.
std::string OutOfRangeDate(const host::PluginLibrary& library) {
  const CallResult result = CallThrough(library.api(), "API_DATE_from_JJMMAA_BCD", "320312");
  if (result.status != ZQW_STATUS_OK) return "status " + std::to_string(result.status);
  return result.output.value_or("");
}

class LibraryIni : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    host::StageLibraryCopy(root_ / "lib");
    host::WriteIniBeside(root_ / "lib", kIni);
    std::filesystem::create_directories(root_ / "elsewhere");
  }

  const host::TemporaryFolder temporary_;
  const std::filesystem::path& root_ = temporary_.path();
};

TEST_P(LibraryIni, IsFoundBesideALibraryLoadedByARelativePath) {
  // GetParam() is the folder the host runs in, relative to root_, and the
  // path it loads the library by is relative to that folder.
  const std::filesystem::path runFolder = root_ / GetParam();
  const std::filesystem::path libraryPath =
      std::filesystem::relative(root_ / "lib" / host::LibraryFileName(), runFolder);
  std::unique_ptr<host::PluginLibrary> library;
  {
    const host::CurrentFolderGuard loadingFrom(runFolder);
    library = std::make_unique<host::PluginLibrary>(libraryPath);
  }
  // The first call, which reads the INI file, comes from another folder.
  const host::CurrentFolderGuard callingFrom(root_ / "elsewhere");
  EXPECT_EQ(OutOfRangeDate(*library), "Date invalide") << "loaded as " << libraryPath;
}

INSTANTIATE_TEST_SUITE_P(RunFolders, LibraryIni, ::testing::Values("lib", ".", "elsewhere"));

TEST(LibraryIniAbsent, GivesTheDefaultLabel) {
  const StagedPlugin plugin;  // no INI beside it
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_BCD", "320312"), Ok("Undefined label"));
}

}  // namespace
}  // namespace zqw::test
