// The DLL reads its INI file wherever it is installed: in a folder whose name
// the ANSI code page cannot write, and at the end of a path longer than
// MAX_PATH, which the narrow path functions cannot name.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

// The date error label holds a byte of code page 1252 (0xE9, e acute): the
// module hands it out as the INI file holds it, as the system's narrow reader
// gives it.
constexpr std::string_view kIni =
    "[CONFIGURATION]\n"
    "Date.ErrorLabel=Date \xE9"
    "chue\n"
    "[API_MIN_SEC_2OCTETS]\n"
    "Label=$MINUTES$ min $SECONDS$ s\n";

// The Win32 form of a path that may exceed MAX_PATH.
std::wstring LongForm(const std::filesystem::path& path) {
  return L"\\\\?\\" + path.wstring();
}

struct InstallFolder {
  const char* what;
  std::vector<std::filesystem::path> folders;  // under a new temporary folder, outermost first
  bool pastMaxPath = false;                    // the library's path longer than MAX_PATH
};

const std::vector<InstallFolder>& InstallFolders() {
  static const std::vector<InstallFolder> folders{
      // Named by the narrow functions as well: the module's path, kept in
      // UTF-8, must still name it.
      {"accented folder name of the code page", {std::filesystem::path(u8"Données")}},
      {"Japanese folder name", {std::filesystem::path(u8"日本")}},
      {"Greek folder name", {std::filesystem::path(u8"Ω")}},
      {"path past MAX_PATH", {std::string(150, 'd'), std::string(150, 'e')}, true},
      {"Japanese folder past MAX_PATH",
       {std::string(150, 'd'), std::filesystem::path(u8"日本"), std::string(150, 'e')},
       true},
  };
  return folders;
}

// The built DLL and kIni beside it in `folder`, made with the wide functions
// in the long form, as an installer does.
std::filesystem::path Install(const std::filesystem::path& root, const InstallFolder& folder) {
  std::filesystem::path directory = root;
  for (const auto& name : folder.folders) {
    directory /= name;
    EXPECT_TRUE(CreateDirectoryW(LongForm(directory).c_str(), nullptr)) << GetLastError();
  }
  const std::filesystem::path library = directory / "ZQWFormattingAPI.dll";
  EXPECT_TRUE(CopyFileW(BuiltLibraryPath().wstring().c_str(), LongForm(library).c_str(), TRUE))
      << GetLastError();
  std::ofstream(std::filesystem::path(LongForm(directory / "ZQWFormattingAPI.ini")),
                std::ios::binary)
      << kIni;
  return library;
}

TEST(ModuleFolder, TheIniFileIsReadWhereverTheLibraryLies) {
  for (const InstallFolder& folder : InstallFolders()) {
    SCOPED_TRACE(folder.what);
    const std::filesystem::path root = MakeTemporaryDirectory();
    const std::filesystem::path library = Install(root, folder);
    EXPECT_EQ(library.wstring().size() > MAX_PATH, folder.pastMaxPath);
    {
      const host::PluginLibrary plugin(library);
      EXPECT_EQ(CallThrough(plugin.api(), "API_DATE_from_JJMMAA_UNM", "200C0F"), Ok("Date \xE9"
                                                                                    "chue"));
      EXPECT_EQ(CallThrough(plugin.api(), "API_MIN_SEC_2OCTETS", "0E10"), Ok("60 min 00 s"));
    }
    std::error_code ignored;
    std::filesystem::remove_all(LongForm(root), ignored);
  }
}

}  // namespace
}  // namespace zqw::test
