/*
 * Checks how a module's full path is split into folder, file name and INI path, by comparing the
 * results with literal expectations. Each table row carries its own path style into
 * DeriveModulePaths, so Windows and POSIX rows run side by side in one build.
 */
#include "module/module_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace zqw {
namespace {

// Holds bare pointers, so a row must be built from text that outlives the test run, as the string
// literals below do.
struct PathCase {
  const char* fullPath;
  PathStyle style;
  // Keeps its closing separator, as in "/opt/diag/"; where it is empty, the rows expect an empty
  // file name and INI path too.
  const char* directory;
  const char* fileName;
  const char* iniPath;  // what the configuration reads; empty: nothing
};

class ModulePathDerivation : public ::testing::TestWithParam<PathCase> {};

TEST_P(ModulePathDerivation, GivesDirectoryFileNameAndIniFile) {
  const PathCase& c = GetParam();
  const ModulePaths paths = DeriveModulePaths(c.fullPath, c.style);
  EXPECT_EQ(paths.moduleDirectory, c.directory);
  EXPECT_EQ(paths.moduleFileName, c.fileName);
  // Only what follows the file name's last period changes: "my.plugin.dll" gives "my.plugin.ini",
  // while "mod" gives an empty path.
  EXPECT_EQ(paths.IniFilePath(), c.iniPath);
}

constexpr auto kWin = PathStyle::kWindows;
constexpr auto kPosix = PathStyle::kPosix;

// Without a name generator, GoogleTest numbers the rows from 0, so inserting one renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(
    BothStyles, ModulePathDerivation,
    ::testing::Values(
        PathCase{R"(C:\Tools\ZQWFormattingAPI.dll)", kWin, R"(C:\Tools\)", "ZQWFormattingAPI.dll",
                 R"(C:\Tools\ZQWFormattingAPI.ini)"},
        PathCase{R"(C:\ZQWFormattingAPI.dll)", kWin, R"(C:\)", "ZQWFormattingAPI.dll",
                 R"(C:\ZQWFormattingAPI.ini)"},
        // No period in the file name: no INI file; a period in a folder plays no part.
        PathCase{R"(D:\a\b.c\mod)", kWin, R"(D:\a\b.c\)", "mod", ""},
        PathCase{R"(C:\Program Files\diag\my.plugin.dll)", kWin, R"(C:\Program Files\diag\)",
                 "my.plugin.dll", R"(C:\Program Files\diag\my.plugin.ini)"},
        // A network path, a relative path, a bare name: nothing at all.
        PathCase{R"(\\server\share\ZQWFormattingAPI.dll)", kWin, "", "", ""},
        PathCase{R"(Tools\ZQWFormattingAPI.dll)", kWin, "", "", ""},
        PathCase{"my.plugin.dll", kWin, "", "", ""}, PathCase{"", kWin, "", "", ""},
        // Windows paths use backslashes only.
        PathCase{"C:/Tools/ZQWFormattingAPI.dll", kWin, "", "", ""},
        PathCase{"/opt/diag/ZQWFormattingAPI.so", kPosix, "/opt/diag/", "ZQWFormattingAPI.so",
                 "/opt/diag/ZQWFormattingAPI.ini"},
        PathCase{"/ZQWFormattingAPI.so", kPosix, "/", "ZQWFormattingAPI.so",
                 "/ZQWFormattingAPI.ini"},
        PathCase{"/opt/v1.2/module", kPosix, "/opt/v1.2/", "module", ""},
        PathCase{"/opt/diag/my.plugin.so", kPosix, "/opt/diag/", "my.plugin.so",
                 "/opt/diag/my.plugin.ini"},
        PathCase{"lib/ZQWFormattingAPI.so", kPosix, "", "", ""},
        PathCase{"ZQWFormattingAPI.so", kPosix, "", "", ""}));

}  // namespace
}  // namespace zqw
