// The library finds the INI file beside itself, whatever path the host
// loaded it by and whatever the current folder is when it is called.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plugin_library.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

constexpr const char* kIni = "[CONFIGURATION]\nDate.ErrorLabel=Date invalide\n";

// Changes the process's current folder for the scope.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// Day 32: the label takes the date's place.
std::string OutOfRangeDate(const host::PluginLibrary& library) {
  char* output = nullptr;
  std::int32_t error = 0;
  const auto status =
      library.api().functionCall("API_DATE_from_JJMMAA_BCD", "320312", &output, &error);
  if (status != ZQW_STATUS_OK) return "status " + std::to_string(status);
  std::string text(output);
  library.api().freeData(&output);
  return text;
}

class LibraryIni : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    root_ = MakeTemporaryDirectory();
    std::filesystem::create_directories(root_ / "lib");
    std::filesystem::copy_file(BuiltLibraryPath(), root_ / "lib" / host::LibraryFileName());
    std::ofstream(root_ / "lib" / "ZQWFormattingAPI.ini", std::ios::binary) << kIni;
    std::filesystem::create_directories(root_ / "elsewhere");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_P(LibraryIni, IsFoundBesideALibraryLoadedByARelativePath) {
  // GetParam() is the folder the host runs in, relative to root_, and the
  // path it loads the library by is relative to that folder.
  const std::filesystem::path runFolder = root_ / GetParam();
  const std::filesystem::path libraryPath =
      std::filesystem::relative(root_ / "lib" / host::LibraryFileName(), runFolder);
  std::unique_ptr<host::PluginLibrary> library;
  {
    const CurrentDirectory loadingFrom(runFolder);
    library = std::make_unique<host::PluginLibrary>(libraryPath);
  }
  // The first call, which reads the INI file, comes from another folder.
  const CurrentDirectory callingFrom(root_ / "elsewhere");
  EXPECT_EQ(OutOfRangeDate(*library), "Date invalide") << "loaded as " << libraryPath;
}

INSTANTIATE_TEST_SUITE_P(RunFolders, LibraryIni, ::testing::Values("lib", ".", "elsewhere"));

TEST(LibraryIniAbsent, GivesTheDefaultLabel) {
  const StagedPlugin plugin;  // no INI beside it
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_BCD", "320312"), Ok("Undefined label"));
}

}  // namespace
}  // namespace zqw::test
