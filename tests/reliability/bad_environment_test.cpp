// The INI file as a user's machine may offer it: missing, empty, not a file,
// unreadable, enormous, garbage, or changed while the host has the module
// loaded. The module keeps answering, with the defaults where it cannot read
// a value, and reads no file but the one beside it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_calls.h"
#include "plugin_library.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

namespace fs = std::filesystem;

// Calls whose output shows the date error label or a duration template.
constexpr std::string_view kDateOutOfRangeId = "API_DATE_from_JJMMAA_BCD";
constexpr std::string_view kDateOutOfRange = "320312";
constexpr std::string_view kElapsedTimeId = "API_TEMPS_ECOULE_7OCTETS";
constexpr std::string_view kElapsedTime = "01000A0001E240";
constexpr std::string_view kDayTimeId = "API_TEMPS_JJHHMMSS_4OCTETS";
constexpr std::string_view kDayTime = "0001E240";
constexpr std::string_view kMinSecId = "API_MIN_SEC_2OCTETS";
constexpr std::string_view kMinSec = "0077";
constexpr std::string_view kUndefinedLabel = "Undefined label";

void WriteFile(const fs::path& path, std::string_view contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  ASSERT_TRUE(file.flush()) << "cannot write " << path;
}

// Every label and template shows its default, and the functions that read
// none still give their results.
void ExpectDefaults(const host::PluginApi& api) {
  EXPECT_EQ(CallThrough(api, kDateOutOfRangeId, kDateOutOfRange), Ok(std::string(kUndefinedLabel)));
  EXPECT_EQ(CallThrough(api, kElapsedTimeId, kElapsedTime), Ok(std::string(kUndefinedLabel)));
  EXPECT_EQ(CallThrough(api, kDayTimeId, kDayTime), Ok(std::string(kUndefinedLabel)));
  EXPECT_EQ(CallThrough(api, kMinSecId, kMinSec), Ok(std::string(kUndefinedLabel)));
  EXPECT_EQ(CallThrough(api, "API_DATE_from_JJMMAA_BCD", "050312"), Ok("05 / 03 / 2012"));
  EXPECT_EQ(CallThrough(api, "API_XX_XX", "0A0B"), Ok("10.11"));
}

// Bytes of every value but '[', so that no line can open a section.
std::string GarbageWithoutSections(std::size_t size) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 254);
  std::string garbage(size, '\0');
  for (char& c : garbage) {
    const int value = byte(random);
    c = static_cast<char>(value >= '[' ? value + 1 : value);
  }
  return garbage;
}

// Ways of putting something at the INI file's path that holds no value the
// module could use.
struct UnusableIni {
  const char* name;
  std::function<void(const fs::path& ini)> make;

  friend void PrintTo(const UnusableIni& kind, std::ostream* out) { *out << kind.name; }
};

const UnusableIni kUnusableInis[] = {
    {"Missing", [](const fs::path&) {}},
    {"Empty", [](const fs::path& ini) { WriteFile(ini, ""); }},
    {"ADirectory", [](const fs::path& ini) { fs::create_directory(ini); }},
    // Opening a pipe for reading would wait for a writer for ever.
    {"ANamedPipe", [](const fs::path& ini) { ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0); }},
    {"ADanglingLink", [](const fs::path& ini) { fs::create_symlink(ini.string() + ".gone", ini); }},
    {"ALinkLoop", [](const fs::path& ini) { fs::create_symlink(ini, ini); }},
    // A regular file that opens but fails every read, whoever reads it (root
    // included): this process's own memory at address 0, which is unmapped.
    {"AFileWhoseReadsFail", [](const fs::path& ini) { fs::create_symlink("/proc/self/mem", ini); }},
    {"BinaryGarbage", [](const fs::path& ini) { WriteFile(ini, GarbageWithoutSections(1 << 20)); }},
};

class UnusableIniFile : public ::testing::TestWithParam<UnusableIni> {};

std::string UnusableIniName(const ::testing::TestParamInfo<UnusableIni>& kind) {
  return kind.param.name;
}

TEST_P(UnusableIniFile, GivesTheDefaults) {
  const StagedPlugin plugin;
  GetParam().make(plugin.iniPath());
  ExpectDefaults(plugin.api());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableIniFile, ::testing::ValuesIn(kUnusableInis),
                         UnusableIniName);

TEST(UnreadableIniFile, WithoutReadPermissionGivesTheDefaults) {
  const StagedPlugin plugin;
  WriteFile(plugin.iniPath(), kConfiguredIni);
  fs::permissions(plugin.iniPath(), fs::perms::none);
  if (std::ifstream(plugin.iniPath())) {
    GTEST_SKIP() << "this user (root, or one with CAP_DAC_OVERRIDE) reads a file of mode 000; "
                    "UnusableIniFile.GivesTheDefaults/AFileWhoseReadsFail covers a read that fails";
  }
  ExpectDefaults(plugin.api());
}

TEST(GiganticIniFile, AFiftyMegabyteValueIsReadWhole) {
  const std::string label(50u << 20, 'L');
  const StagedPlugin plugin("[CONFIGURATION]\nDate.ErrorLabel=" + label +
                            "\n[API_MIN_SEC_2OCTETS]\nLabel=$MINUTES$:$SECONDS$\n");
  for (int call = 0; call < 2; ++call) {  // read, then kept
    const CallResult result = plugin.Call(kDateOutOfRangeId, kDateOutOfRange);
    EXPECT_EQ(result.status, ZQW_STATUS_OK);
    ASSERT_TRUE(result.output.has_value());
    EXPECT_EQ(result.output->size(), label.size());
    EXPECT_TRUE(*result.output == label) << "the label differs from the value configured";
  }
  EXPECT_EQ(plugin.Call(kMinSecId, kMinSec), Ok("01:59"));
}

// Two versions of a file that configures every label and template.
std::string IniVersion(const std::string& name) {
  return "[CONFIGURATION]\nDate.ErrorLabel=" + name +
         "\n[API_TEMPS_ECOULE_7OCTETS]\nLabel=" + name + " $SECONDS$" +
         "\n[API_TEMPS_JJHHMMSS_4OCTETS]\nLabel=" + name + " $MINUTES$" +
         "\n[API_MIN_SEC_2OCTETS]\nLabel=" + name + " $MINUTES$:$SECONDS$\n";
}

void ExpectVersion(const StagedPlugin& plugin, const std::string& name) {
  EXPECT_EQ(plugin.Call(kDateOutOfRangeId, kDateOutOfRange), Ok(name));
  EXPECT_EQ(plugin.Call(kElapsedTimeId, kElapsedTime), Ok(name + " 36"));
  EXPECT_EQ(plugin.Call(kDayTimeId, kDayTime), Ok(name + " 17"));
  EXPECT_EQ(plugin.Call(kMinSecId, kMinSec), Ok(name + " 01:59"));
}

TEST(IniFileChangedWhileLoaded, ValuesReadOnFirstUseAreKept) {
  const StagedPlugin plugin(IniVersion("Premier"));
  ExpectVersion(plugin, "Premier");
  WriteFile(plugin.iniPath(), IniVersion("Second"));
  ExpectVersion(plugin, "Premier");
  WriteFile(plugin.iniPath(), "");
  ExpectVersion(plugin, "Premier");
  fs::remove(plugin.iniPath());
  ExpectVersion(plugin, "Premier");
}

TEST(IniFileChangedWhileLoaded, AFileWrittenAfterLoadingIsReadOnFirstUse) {
  const StagedPlugin plugin;
  WriteFile(plugin.iniPath(), IniVersion("Tardif"));
  ExpectVersion(plugin, "Tardif");
}

TEST(IniFileChangedWhileLoaded, AnEmptyValueIsReadAgainUntilItIsFilledIn) {
  const StagedPlugin plugin("[CONFIGURATION]\nDate.ErrorLabel=\n");
  EXPECT_EQ(plugin.Call(kDateOutOfRangeId, kDateOutOfRange), Ok(""));
  WriteFile(plugin.iniPath(), "[CONFIGURATION]\nDate.ErrorLabel=Enfin\n");
  EXPECT_EQ(plugin.Call(kDateOutOfRangeId, kDateOutOfRange), Ok("Enfin"));
  WriteFile(plugin.iniPath(), "[CONFIGURATION]\nDate.ErrorLabel=Autre\n");
  EXPECT_EQ(plugin.Call(kDateOutOfRangeId, kDateOutOfRange), Ok("Enfin"));
}

// The file replaced again and again, the way an editor saves (a new file
// renamed over the old one) or removed, while threads make their first
// calls: each module keeps one of the versions, the same for every call.
TEST(IniFileChangedWhileLoaded, ReplacedWhileThreadsMakeTheirFirstCalls) {
  constexpr int kRounds = 10;
  constexpr std::size_t kThreads = 4;
  constexpr int kCallsPerThread = 200;
  const std::set<std::string> versions{"Alpha", "Beta", std::string(kUndefinedLabel)};
  for (int round = 0; round < kRounds; ++round) {
    const StagedPlugin plugin(IniVersion("Alpha"));
    const fs::path replacement = plugin.directory() / "replacement.ini";
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      for (int change = 0; !stop.load(); ++change) {
        if (change % 3 == 2) {
          std::error_code ignored;
          fs::remove(plugin.iniPath(), ignored);
          continue;
        }
        WriteFile(replacement, IniVersion(change % 3 == 0 ? "Beta" : "Alpha"));
        fs::rename(replacement, plugin.iniPath());
      }
    });
    std::vector<std::set<std::string>> labels(kThreads);
    std::vector<std::thread> callers;
    for (std::size_t t = 0; t < kThreads; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < kCallsPerThread; ++i) {
          const CallResult result = plugin.Call(kDateOutOfRangeId, kDateOutOfRange);
          labels[t].insert(result.output.value_or("(no output)"));
        }
      });
    }
    for (auto& caller : callers) caller.join();
    stop = true;
    writer.join();

    std::set<std::string> seen;
    for (const auto& threadLabels : labels) seen.insert(threadLabels.begin(), threadLabels.end());
    ASSERT_EQ(seen.size(), 1u) << "round " << round << ": the label changed while loaded";
    EXPECT_EQ(versions.count(*seen.begin()), 1u) << "round " << round << ": " << *seen.begin();
  }
}

// Restores the current folder on leaving the scope.
class CurrentFolderGuard {
 public:
  CurrentFolderGuard() : saved_(fs::current_path()) {}
  ~CurrentFolderGuard() { fs::current_path(saved_); }
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

 private:
  fs::path saved_;
};

class OnlyTheIniBesideTheModule : public ::testing::Test {
 protected:
  void SetUp() override { root_ = MakeTemporaryDirectory(); }
  void TearDown() override { fs::remove_all(root_); }

  // The built library copied to `folder` (made if needed) as `fileName`.
  fs::path StageLibrary(const fs::path& folder, const std::string& fileName) {
    fs::create_directories(folder);
    fs::copy_file(BuiltLibraryPath(), folder / fileName);
    return folder / fileName;
  }

  fs::path root_;
};

TEST_F(OnlyTheIniBesideTheModule, NotTheOneInTheCurrentOrTheParentFolder) {
  WriteFile(root_ / "ZQWFormattingAPI.ini", IniVersion("Parent"));
  fs::create_directory(root_ / "current");
  WriteFile(root_ / "current" / "ZQWFormattingAPI.ini", IniVersion("Current"));
  const fs::path library = StageLibrary(root_ / "module", host::LibraryFileName().string());
  const CurrentFolderGuard guard;
  fs::current_path(root_ / "current");
  const host::PluginLibrary plugin(library);
  ExpectDefaults(plugin.api());
}

TEST_F(OnlyTheIniBesideTheModule, TheOneNamedAfterTheModuleFile) {
  const fs::path folder = root_ / "module";
  const fs::path library =
      StageLibrary(folder, "my.plugin" + host::LibraryFileName().extension().string());
  WriteFile(folder / "ZQWFormattingAPI.ini", IniVersion("Original"));
  WriteFile(folder / "my.ini", IniVersion("Short"));
  WriteFile(folder / "my.plugin.ini", IniVersion("Renamed"));
  const host::PluginLibrary plugin(library);
  EXPECT_EQ(CallThrough(plugin.api(), kDateOutOfRangeId, kDateOutOfRange), Ok("Renamed"));
}

TEST_F(OnlyTheIniBesideTheModule, FoundAfterTheCurrentFolderChanges) {
  StageLibrary(root_ / "module", host::LibraryFileName().string());
  WriteFile(root_ / "module" / "ZQWFormattingAPI.ini", IniVersion("Beside"));
  fs::create_directory(root_ / "elsewhere");
  WriteFile(root_ / "elsewhere" / "ZQWFormattingAPI.ini", IniVersion("Elsewhere"));
  const CurrentFolderGuard guard;
  fs::current_path(root_);
  // Loaded by a relative path, then the host moves to another folder before
  // its first call.
  const host::PluginLibrary plugin(fs::path("module") / host::LibraryFileName());
  fs::current_path(root_ / "elsewhere");
  EXPECT_EQ(CallThrough(plugin.api(), kDateOutOfRangeId, kDateOutOfRange), Ok("Beside"));
}

}  // namespace
}  // namespace zqw::test
