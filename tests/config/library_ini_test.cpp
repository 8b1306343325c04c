// The library finds the INI file beside itself, whatever path the host
// loaded it by and whatever the current folder is when it is called.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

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

// Both builds give the value of a file larger than the Linux reader's 64 MiB
// when the value's line lies early in it: the limit is on what is read before
// the value is decided, not on the file's size.
TEST(LibraryIniLarge, OnePastSixtyFourMebibytesWithTheLabelOnItsSecondLine) {
  std::string ini = "[CONFIGURATION]\nDate.ErrorLabel=Early\n";
  const std::size_t size = (std::size_t{64} << 20) + 1;
  ini.reserve(size);
  const std::string comment = std::string(254, ';') + '\n';
  while (ini.size() + comment.size() <= size) ini += comment;
  ini.append(size - ini.size(), '\n');
  const StagedPlugin plugin(ini);
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_BCD", "320312"), Ok("Early"));
}

#if defined(_WIN32)
// A file that another program holds open without sharing (an editor saving
// it, a backup) cannot be read for now: the call that needs the label fails,
// one that needs none is answered, and once the file is free the label comes.
TEST(LibraryIniLocked, ByAnotherProgramFailsOnlyWhatNeedsTheLabelAndKeepsNothing) {
  const StagedPlugin plugin(kIni);
  HANDLE lock = CreateFileW(plugin.iniPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_BCD", "320312"), Refused(ZQW_ERROR_INTERNAL));
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_BCD", "050312"), Ok("05 / 03 / 2012"));
  CloseHandle(lock);
  EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_BCD", "320312"), Ok("Date invalide"));
}
#endif

}  // namespace
}  // namespace zqw::test
