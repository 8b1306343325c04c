// zqwfmt --explain against the built plug-in, staged in folders that hold
// each kind of INI file a technician meets, on either build: the Linux .so,
// and the DLL under wine, whose INI reader decodes what Windows reads as
// bytes (a UTF-8 mark, UTF-16 BE), so that there the plug-in's answer and
// Windows' differ, and the report says so.

#include "explain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host_guards.h"
#include "host_paths.h"
#include "ini_file.h"
#include "library_identity.h"
#include "plugin_library.h"
#include "support/staged_plugin.h"
#include "zqwfmt.h"

namespace zqw::test {
namespace {

using zqwfmt::IniEncoding;

#if defined(_WIN32)
constexpr bool kWine = true;
#else
constexpr bool kWine = false;
#endif

constexpr const char* kUndefined = "Undefined label";
const std::string kAnsiIni =
    "[CONFIGURATION]\r\nDate.ErrorLabel=Date invalide\r\n"
    "[API_MIN_SEC_2OCTETS]\r\nLabel=$MINUTES$:$SECONDS$ ; mm:ss\r\n";

std::string Utf16(std::string_view ascii, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) {
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Folder {
  const char* what;
  std::function<void(const std::filesystem::path&)> stage;  // puts the INI file in the folder
  bool exists;
  bool readable;
  std::optional<IniEncoding> encoding;
  std::optional<std::string> dateInFile;  // as Windows reads the file
  const char* why;                        // in the date label's source
  std::string dateOutput;                 // what the plug-in gives
  std::vector<const char*> warnings;      // a part of each, in order
};

void PrintTo(const Folder& folder, std::ostream* out) {
  *out << folder.what;
}

const std::filesystem::path kIni = "ZQWFormattingAPI.ini";

std::vector<Folder> Folders() {
  const auto ini = [](std::string bytes) {
    return [bytes](const std::filesystem::path& folder) { WriteFile(folder / kIni, bytes); };
  };
  const char* wineDiffers = "otherwise than Windows";
  return {
      {"no INI file",
       [](const std::filesystem::path&) {},
       false,
       false,
       std::nullopt,
       std::nullopt,
       "there is no INI file",
       kUndefined,
       {}},
      {"a folder in its place",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directory(folder / kIni);
       },
       true,
       false,
       std::nullopt,
       std::nullopt,
       "cannot be read",
       kUndefined,
       {"cannot be read"}},
      {"a name that differs in case",
       [](const std::filesystem::path& folder) {
         WriteFile(folder / "zqwformattingapi.ini", kAnsiIni);
       },
       kWine, kWine, kWine ? std::optional(IniEncoding::kAnsi) : std::nullopt,
       kWine ? std::optional<std::string>("Date invalide") : std::nullopt,
       kWine ? "the INI file" : "there is no INI file", kWine ? "Date invalide" : kUndefined,
       kWine ? std::vector{"holds a ';'"} : std::vector{"case-sensitive"}},
      {"a UTF-8 mark before a header on line 1",
       ini("\xEF\xBB\xBF[CONFIGURATION]\r\nDate.ErrorLabel=Date invalide\r\n"), true, true,
       IniEncoding::kAnsiAfterUtf8Mark, std::nullopt, "follows a UTF-8 mark",
       kWine ? "Date invalide" : kUndefined,
       kWine ? std::vector{"header on line 1", wineDiffers} : std::vector{"header on line 1"}},
      {"a UTF-8 mark on a line of its own",
       ini("\xEF\xBB\xBF\r\n[CONFIGURATION]\r\nDate.ErrorLabel=d\xC3\xA9j\xC3\xA0\r\n"), true, true,
       IniEncoding::kAnsiAfterUtf8Mark, "d\xC3\xA9j\xC3\xA0", "the INI file",
       kWine ? "d\xE9j\xE0" : "d\xC3\xA9j\xC3\xA0",
       kWine ? std::vector{wineDiffers} : std::vector<const char*>{}},
      {"UTF-16 LE",
       ini(Utf16("[CONFIGURATION]\r\nDate.ErrorLabel=Date \xE9\r\n", false)),
       true,
       true,
       IniEncoding::kUtf16LittleEndian,
       "Date \xE9",
       "the INI file",
       "Date \xE9",
       {}},
      {"UTF-16 BE", ini(Utf16("[CONFIGURATION]\r\nDate.ErrorLabel=Date invalide\r\n", true)), true,
       true, IniEncoding::kAnsiAfterUtf16BigEndianMark, std::nullopt, "no key Date.ErrorLabel",
       kWine ? "Date invalide" : kUndefined,
       kWine ? std::vector{"UTF-16 BE", wineDiffers} : std::vector{"UTF-16 BE"}},
      {"a ';' in a value",
       ini(kAnsiIni),
       true,
       true,
       IniEncoding::kAnsi,
       "Date invalide",
       "the INI file",
       "Date invalide",
       {"[API_MIN_SEC_2OCTETS] Label holds a ';'"}},
  };
}

class ExplainFolder : public ::testing::TestWithParam<Folder> {};

TEST_P(ExplainFolder, SaysWhatThePluginReadsAndWhatToFix) {
  const Folder& folder = GetParam();
  const host::TemporaryFolder staged;
  const std::filesystem::path library = host::StageLibraryCopy(staged.path());
  folder.stage(staged.path());
  const host::PluginLibrary plugin(library);
  const zqwfmt::Explanation facts = zqwfmt::Explain(plugin, library);

  EXPECT_TRUE(std::filesystem::equivalent(facts.plugin, library));
  EXPECT_EQ(facts.version, kWine ? "1.4.0.0" : "1.4.0");
  EXPECT_EQ(facts.kind, host::Describe(host::ThisProgramKind()));
  EXPECT_TRUE(std::filesystem::equivalent(host::PathFromArgument(facts.ini.path).parent_path(),
                                          staged.path()));
  EXPECT_EQ(host::PathFromArgument(facts.ini.path).filename(), kIni);
  EXPECT_EQ(facts.exists, folder.exists);
  EXPECT_EQ(facts.readable, folder.readable);
  EXPECT_EQ(facts.encoding, folder.encoding);

  ASSERT_EQ(facts.values.size(), 4u);
  const zqwfmt::ExplainedValue& date = facts.values.front();
  EXPECT_EQ(date.section + " " + date.key, "CONFIGURATION Date.ErrorLabel");
  EXPECT_EQ(date.fileValue, folder.dateInFile);
  EXPECT_NE(date.why.find(folder.why), std::string::npos) << date.why;
  EXPECT_EQ(date.output, folder.dateOutput);
  // The templates the folders leave out keep the default, which the plug-in
  // writes as it is.
  const zqwfmt::ExplainedValue& dayTime = facts.values[2];
  EXPECT_EQ(dayTime.fileValue, std::nullopt);
  EXPECT_EQ(dayTime.output, kUndefined);

  ASSERT_EQ(facts.warnings.size(), folder.warnings.size())
      << ::testing::PrintToString(facts.warnings);
  for (std::size_t index = 0; index < folder.warnings.size(); ++index) {
    EXPECT_NE(facts.warnings[index].find(folder.warnings[index]), std::string::npos)
        << facts.warnings[index];
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, ExplainFolder, ::testing::ValuesIn(Folders()),
                         [](const ::testing::TestParamInfo<Folder>& folder) {
                           std::string name;
                           for (const char* c = folder.param.what; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// A file past the reader's limit: the value near its start is found, and the
// report warns that the rest is not read on Linux.
TEST(Explain, AFilePastTheReadLimitIsWarnedOf) {
  const host::TemporaryFolder staged;
  const std::filesystem::path library = host::StageLibraryCopy(staged.path());
  WriteFile(staged.path() / kIni, kAnsiIni);
  std::filesystem::resize_file(staged.path() / kIni, platform::kIniReadLimit + 1);
  const host::PluginLibrary plugin(library);
  const zqwfmt::Explanation facts = zqwfmt::Explain(plugin, library);
  EXPECT_EQ(facts.size, platform::kIniReadLimit + 1);
  EXPECT_EQ(facts.values.front().fileValue, "Date invalide");
  ASSERT_EQ(facts.warnings.size(), 2u);
  EXPECT_NE(facts.warnings.front().find("larger than 64 MiB"), std::string::npos);
}

// Where the module looks for its INI file, by the rules of each build: the
// DLL reads none from a network path or a path without a drive, and a file
// name without a period names none.
TEST(Explain, TheIniFileLiesBesideTheModuleNamedAsItIs) {
  const struct {
    const char* modulePath;
    bool windows;
    const char* iniPath;  // empty: none
    const char* because;
  } cases[] = {
      {R"(C:\Tools\ZQWFormattingAPI.dll)", true, R"(C:\Tools\ZQWFormattingAPI.ini)", ""},
      {R"(C:\my.plugin.dll)", true, R"(C:\my.plugin.ini)", ""},
      {R"(D:\a\b.c\mod)", true, "", "no period"},
      {R"(\\server\share\ZQWFormattingAPI.dll)", true, "", "network path"},
      {R"(ZQWFormattingAPI.dll)", true, "", "no drive"},
      {"/opt/zqw/ZQWFormattingAPI.so", false, "/opt/zqw/ZQWFormattingAPI.ini", ""},
      {"/opt/a.b/mod", false, "", "no period"},
  };
  for (const auto& c : cases) {
    const zqwfmt::IniLocation location = zqwfmt::LocateIni(c.modulePath, c.windows);
    EXPECT_EQ(location.path, c.iniPath) << c.modulePath;
    EXPECT_NE(location.noFileBecause.find(c.because), std::string::npos) << c.modulePath;
    EXPECT_EQ(location.noFileBecause.empty(), location.path != "") << c.modulePath;
  }
}

// The report as zqwfmt writes it: every fact on a line of its own, values
// escaped, warnings last.
TEST(Explain, ZqwfmtWritesTheReportAndSucceeds) {
  const host::TemporaryFolder staged;
  const std::filesystem::path library = host::StageLibraryCopy(staged.path());
  WriteFile(staged.path() / kIni, kAnsiIni);
  const std::string libraryArgument = host::PathForMessage(library);
  const std::vector<std::string_view> args{"--library", libraryArgument, "--explain"};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(zqwfmt::RunZqwfmt(args, in, out, err), zqwfmt::kAllConverted) << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string report = out.str();
  for (const std::string& line : {
           "  built for: " + host::Describe(host::ThisProgramKind()) + "\n",
           std::string("  exists:    yes\n"),
           std::string("  encoding:  ANSI (Windows-1252), no byte-order mark\n"),
           std::string("[API_MIN_SEC_2OCTETS] Label\n"
                       "  value:     \"$MINUTES$:$SECONDS$ ; mm:ss\"\n"
                       "  source:    the INI file\n"
                       "  API_MIN_SEC_2OCTETS 0000 gives \"00:00 ; mm:ss\"\n"),
           std::string("  source:    the default: the file has no key Label in a section "
                       "[API_TEMPS_ECOULE_7OCTETS]\n"),
       }) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
  }
  EXPECT_TRUE(report.starts_with("plug-in:   ")) << report;
  EXPECT_NE(report.rfind("\nwarning: the value of [API_MIN_SEC_2OCTETS] Label holds a ';'"),
            std::string::npos)
      << report;
}

// A plug-in named by a relative path: the INI file is the one beside it, by
// its full path, as the module itself makes its path whole at load.
TEST(Explain, ARelativeLibraryPathGivesTheIniFileBesideIt) {
  const host::TemporaryFolder staged;
  const std::filesystem::path library = host::StageLibraryCopy(staged.path() / "plug-in");
  WriteFile(library.parent_path() / kIni, kAnsiIni);
  const host::CurrentFolderGuard inStaged(staged.path());
  const std::filesystem::path relative = std::filesystem::path("plug-in") / library.filename();
  const host::PluginLibrary plugin(relative);
  const zqwfmt::Explanation facts = zqwfmt::Explain(plugin, relative);
  EXPECT_TRUE(facts.plugin.is_absolute()) << facts.plugin;
  EXPECT_TRUE(facts.exists) << facts.ini.path;
  EXPECT_EQ(facts.values.front().fileValue, "Date invalide");
}

}  // namespace
}  // namespace zqw::test
