// The INI file as a user's machine may offer it: missing, empty, not a file,
// unreadable, enormous, garbage, or changed while the host has the module
// loaded. The module keeps answering, with the defaults where it cannot read
// a value, and reads no file but the one beside it.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_calls.h"
#include "host_guards.h"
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
    {"BinaryGarbage", [](const fs::path& ini) { WriteFile(ini, GarbageWithoutSections(1 << 20)); }},
    // A device that never ends, and a file of /proc whose size says 0 but
    // whose reads go on for gigabytes: neither is read without bound.
    {"ALinkToAnEndlessDevice", [](const fs::path& ini) { fs::create_symlink("/dev/zero", ini); }},
    {"ALinkToAProcFileWithoutEnd",
     [](const fs::path& ini) { fs::create_symlink("/proc/self/pagemap", ini); }},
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

// Prints how long the first calls took, for the figures of docs/performance.md.
void ExpectDefaultsTimed(const char* what, const StagedPlugin& plugin) {
  const auto start = std::chrono::steady_clock::now();
  ExpectDefaults(plugin.api());
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("[ figures  ] %s: the defaults in %.2f ms\n", what, took.count());
}

// The reader searches the first 64 MiB of a file, whatever its size: a value
// whose line ends within them is found, one whose line goes on past them
// gives its default. The limit is written out here rather than taken from the
// code, so that a change of it shows.
constexpr std::size_t kReadLimit = std::size_t{64} << 20;

// A file of `size` bytes: a section header, comment lines, and the label's
// line at the end.
std::string IniEndingWithTheLabel(std::size_t size, std::string_view labelLine) {
  std::string ini = "[CONFIGURATION]\n";
  ini.reserve(size);
  const std::size_t labelStart = size - labelLine.size();
  const std::string comment = std::string(254, ';') + '\n';
  while (ini.size() + comment.size() <= labelStart) ini += comment;
  ini.append(labelStart - ini.size(), '\n');
  ini += labelLine;
  return ini;
}

TEST(GiganticIniFile, TheLabelOnTheLastLineOfAFileOfExactlyTheLimitIsFound) {
  for (const std::string_view line : {"Date.ErrorLabel=Edge\n", "Date.ErrorLabel=Edge"}) {
    const std::string ini = IniEndingWithTheLabel(kReadLimit, line);
    ASSERT_EQ(ini.size(), kReadLimit);
    const StagedPlugin plugin(ini);
    EXPECT_EQ(plugin.Call(kDateOutOfRangeId, kDateOutOfRange), Ok("Edge"))
        << (line.ends_with('\n') ? "with" : "without") << " a line end";
  }
}

TEST(GiganticIniFile, TheLabelOnALineThatEndsPastTheLimitGivesTheDefault) {
  const StagedPlugin plugin(IniEndingWithTheLabel(kReadLimit + 1, "Date.ErrorLabel=Past\n"));
  EXPECT_EQ(plugin.Call(kDateOutOfRangeId, kDateOutOfRange), Ok(std::string(kUndefinedLabel)));
}

// The rest of each file is a hole, which reads as NUL bytes: the file's size
// does not decide, the lines read before the label do.
TEST(GiganticIniFile, ALabelEarlyInAFilePastTheLimitIsFound) {
  for (const std::uintmax_t size : {std::uintmax_t{kReadLimit} + 1, std::uintmax_t{3} << 30}) {
    const StagedPlugin plugin;
    WriteFile(plugin.iniPath(), "[CONFIGURATION]\nDate.ErrorLabel=Early\n");
    fs::resize_file(plugin.iniPath(), size);
    EXPECT_EQ(plugin.Call(kDateOutOfRangeId, kDateOutOfRange), Ok("Early")) << size << " bytes";
  }
}

TEST(GiganticIniFile, AThreeGigabyteSparseFileWithoutTheValuesGivesTheDefaults) {
  const StagedPlugin plugin;
  WriteFile(plugin.iniPath(), "[CONFIGURATION]\n");
  fs::resize_file(plugin.iniPath(), std::uintmax_t{3} << 30);
  ExpectDefaultsTimed("a sparse INI file of 3 GB", plugin);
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

// A regular file that opens but fails every read with an I/O error, whoever
// reads it (root included): this process's own memory at address 0, which is
// unmapped. An I/O error may pass, so nothing is kept: each call that needs a
// value fails, the others are answered, and the file is read again at the
// next call, which finds the values once the file is readable.
TEST(UnreadableIniFile, WhoseReadsFailFailsOnlyTheCallsThatNeedAValue) {
  const StagedPlugin plugin;
  fs::create_symlink("/proc/self/mem", plugin.iniPath());
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(CallThrough(plugin.api(), kDateOutOfRangeId, kDateOutOfRange),
              Refused(ZQW_ERROR_INTERNAL));
    EXPECT_EQ(CallThrough(plugin.api(), kMinSecId, kMinSec), Refused(ZQW_ERROR_INTERNAL));
    EXPECT_EQ(CallThrough(plugin.api(), kMinSecId, "007"), Refused(ZQW_ERROR_BAD_LENGTH));
    EXPECT_EQ(CallThrough(plugin.api(), "API_DATE_from_JJMMAA_BCD", "050312"),
              Ok("05 / 03 / 2012"));
  }
  fs::remove(plugin.iniPath());
  WriteFile(plugin.iniPath(), IniVersion("Lisible"));
  ExpectVersion(plugin, "Lisible");
}

// Rounds of a freshly staged module, with `ini` beside it if given, whose
// first calls come from several threads while `change` alters what lies at
// the INI file's path again and again: each module keeps one of `versions`,
// the same for every call.
void ExpectOneLabelPerModuleWhileTheIniChanges(
    std::optional<std::string> ini, const std::set<std::string>& versions, int rounds,
    int callsPerThread, const std::function<void(const StagedPlugin&, int change)>& change) {
  constexpr std::size_t kThreads = 4;
  for (int round = 0; round < rounds; ++round) {
    const StagedPlugin plugin(ini);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
      for (int step = round; !stop.load(); ++step) change(plugin, step);
    });
    std::vector<std::set<std::string>> labels(kThreads);
    std::vector<std::thread> callers;
    for (std::size_t t = 0; t < kThreads; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < callsPerThread; ++i) {
          const CallResult result = plugin.Call(kDateOutOfRangeId, kDateOutOfRange);
          labels[t].insert(result.output.value_or("(no output)"));
        }
      });
    }
    for (auto& caller : callers) caller.join();
    stop = true;
    changer.join();

    std::set<std::string> seen;
    for (const auto& threadLabels : labels) seen.insert(threadLabels.begin(), threadLabels.end());
    ASSERT_EQ(seen.size(), 1u) << "round " << round << ": the label changed while loaded";
    EXPECT_EQ(versions.count(*seen.begin()), 1u) << "round " << round << ": " << *seen.begin();
  }
}

// The file replaced again and again, the way an editor saves (a new file
// renamed over the old one) or removed, while threads make their first
// calls.
TEST(IniFileChangedWhileLoaded, ReplacedWhileThreadsMakeTheirFirstCalls) {
  ExpectOneLabelPerModuleWhileTheIniChanges(
      IniVersion("Alpha"), {"Alpha", "Beta", std::string(kUndefinedLabel)}, 10, 200,
      [](const StagedPlugin& plugin, int change) {
        if (change % 3 == 2) {
          std::error_code ignored;
          fs::remove(plugin.iniPath(), ignored);
          return;
        }
        const fs::path replacement = plugin.directory() / "replacement.ini";
        WriteFile(replacement, IniVersion(change % 3 == 0 ? "Beta" : "Alpha"));
        fs::rename(replacement, plugin.iniPath());
      });
}

// What may be swapped in at the INI file's path while the module is in use:
// a pipe, whose plain opening would wait for a writer for ever, a link to a
// device without end, a link to nowhere, and the real file.
enum class Swapped { kPipe, kEndlessDevice, kDanglingLink, kFile };

void SwapIn(const fs::path& ini, Swapped what) {
  const fs::path staged = ini.string() + ".next";
  std::error_code ignored;
  fs::remove(staged, ignored);
  switch (what) {
    case Swapped::kPipe:
      ASSERT_EQ(mkfifo(staged.c_str(), 0644), 0);
      break;
    case Swapped::kEndlessDevice:
      fs::create_symlink("/dev/zero", staged);
      break;
    case Swapped::kDanglingLink:
      fs::create_symlink(ini.string() + ".gone", staged);
      break;
    case Swapped::kFile:
      WriteFile(staged, IniVersion("Alpha"));
      break;
  }
  fs::rename(staged, ini);
}

// Threads make their first calls while the INI file's path turns in a loop
// into each of the things above: no call waits (a call that did would hang
// the test until its time runs out) or reads without end, and each module
// keeps either the file's label or the default.
TEST(IniFileChangedWhileLoaded, SwappedForPipesAndDevicesWhileThreadsMakeTheirFirstCalls) {
  ExpectOneLabelPerModuleWhileTheIniChanges(std::nullopt, {"Alpha", std::string(kUndefinedLabel)},
                                            20, 50, [](const StagedPlugin& plugin, int change) {
                                              SwapIn(plugin.iniPath(),
                                                     static_cast<Swapped>(change % 4));
                                            });
}

// Sets the process's limit of open files for the scope.
class FileLimit {
 public:
  explicit FileLimit(rlim_t openFiles) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = openFiles;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  FileLimit(const FileLimit&) = delete;
  FileLimit& operator=(const FileLimit&) = delete;

 private:
  rlimit saved_{};
};

// The lowest free file descriptor: with the limit set to it, no file opens.
rlim_t LowestFreeDescriptor() {
  const int probe = dup(0);
  close(probe);
  return static_cast<rlim_t>(probe);
}

// A process out of file descriptors cannot tell whether the INI file is
// there: the calls that need a value fail as the host can see, those that need
// none are answered, nothing is kept, and once a descriptor is free again the
// file's values come.
TEST(IniFileUnderScarceResources, NoFileDescriptorLeftFailsOnlyWhatNeedsAValueAndKeepsNothing) {
  const StagedPlugin plugin(IniVersion("Premier"));
  {
    const FileLimit noneLeft(LowestFreeDescriptor());
    for (const auto& [id, input] :
         {std::pair{kDateOutOfRangeId, kDateOutOfRange}, std::pair{kElapsedTimeId, kElapsedTime}}) {
      EXPECT_EQ(CallThrough(plugin.api(), id, input), Refused(ZQW_ERROR_INTERNAL)) << id;
    }
    EXPECT_EQ(CallThrough(plugin.api(), "API_DATE_from_JJMMAA_BCD", "050312"),
              Ok("05 / 03 / 2012"));
    EXPECT_EQ(CallThrough(plugin.api(), kElapsedTimeId, "01"), Refused(ZQW_ERROR_BAD_LENGTH));
    EXPECT_EQ(CallThrough(plugin.api(), "API_XX_XX", "0A0B"), Ok("10.11"));
  }
  ExpectVersion(plugin, "Premier");
}

class OnlyTheIniBesideTheModule : public ::testing::Test {
 protected:
  const host::TemporaryFolder temporary_;
  const fs::path& root_ = temporary_.path();
};

TEST_F(OnlyTheIniBesideTheModule, NotTheOneInTheCurrentOrTheParentFolder) {
  WriteFile(root_ / "ZQWFormattingAPI.ini", IniVersion("Parent"));
  fs::create_directory(root_ / "current");
  WriteFile(root_ / "current" / "ZQWFormattingAPI.ini", IniVersion("Current"));
  const fs::path library = host::StageLibraryCopy(root_ / "module");
  const host::CurrentFolderGuard guard;
  fs::current_path(root_ / "current");
  const host::PluginLibrary plugin(library);
  ExpectDefaults(plugin.api());
}

TEST_F(OnlyTheIniBesideTheModule, TheOneNamedAfterTheModuleFile) {
  const fs::path folder = root_ / "module";
  const fs::path library =
      host::StageLibraryCopy(folder, "my.plugin" + host::LibraryFileName().extension().string());
  WriteFile(folder / "ZQWFormattingAPI.ini", IniVersion("Original"));
  WriteFile(folder / "my.ini", IniVersion("Short"));
  WriteFile(folder / "my.plugin.ini", IniVersion("Renamed"));
  const host::PluginLibrary plugin(library);
  EXPECT_EQ(CallThrough(plugin.api(), kDateOutOfRangeId, kDateOutOfRange), Ok("Renamed"));
}

// A module loaded by a path through a linked folder and "..": the loader
// follows the link before it goes up, and so does the INI file's path, which
// is not the one the same letters name with "link/.." struck out.
TEST_F(OnlyTheIniBesideTheModule, ThroughALinkedFolderAndItsParent) {
  fs::create_directories(root_ / "a");
  fs::create_directories(root_ / "b" / "c");
  fs::create_directory_symlink(root_ / "b" / "c", root_ / "a" / "link");
  host::StageLibraryCopy(root_ / "b" / "x");
  WriteFile(root_ / "b" / "x" / "ZQWFormattingAPI.ini", IniVersion("Beside"));
  fs::create_directories(root_ / "a" / "x");
  WriteFile(root_ / "a" / "x" / "ZQWFormattingAPI.ini", IniVersion("Struck"));
  const host::PluginLibrary plugin(root_ / "a" / "link" / ".." / "x" / host::LibraryFileName());
  EXPECT_EQ(CallThrough(plugin.api(), kDateOutOfRangeId, kDateOutOfRange), Ok("Beside"));
}

// A module reached through a linked file reads the INI file named after the
// link, beside the link.
TEST_F(OnlyTheIniBesideTheModule, ThroughALinkedFileTheOneNamedAfterTheLink) {
  const fs::path target = host::StageLibraryCopy(root_ / "store");
  WriteFile(root_ / "store" / "ZQWFormattingAPI.ini", IniVersion("Target"));
  fs::create_directories(root_ / "plugins");
  const fs::path link = root_ / "plugins" / ("diag" + host::LibraryFileName().extension().string());
  fs::create_symlink(target, link);
  WriteFile(root_ / "plugins" / "diag.ini", IniVersion("Link"));
  const host::PluginLibrary plugin(link);
  EXPECT_EQ(CallThrough(plugin.api(), kDateOutOfRangeId, kDateOutOfRange), Ok("Link"));
}

// A module file name without a period names no INI file: every value gives
// its default, whatever INI files lie beside it.
TEST_F(OnlyTheIniBesideTheModule, NoneForAFileNameWithoutAPeriod) {
  const fs::path folder = root_ / "module";
  const fs::path library = host::StageLibraryCopy(folder, "ZQWFormattingAPI");
  WriteFile(folder / "ZQWFormattingAPI.ini", IniVersion("Extension"));
  WriteFile(folder / ".ini", IniVersion("Bare"));
  const host::PluginLibrary plugin(library);
  ExpectDefaults(plugin.api());
}

TEST_F(OnlyTheIniBesideTheModule, FoundAfterTheCurrentFolderChanges) {
  host::StageLibraryCopy(root_ / "module");
  WriteFile(root_ / "module" / "ZQWFormattingAPI.ini", IniVersion("Beside"));
  fs::create_directory(root_ / "elsewhere");
  WriteFile(root_ / "elsewhere" / "ZQWFormattingAPI.ini", IniVersion("Elsewhere"));
  const host::CurrentFolderGuard guard;
  fs::current_path(root_);
  // Loaded by a relative path, then the host moves to another folder before
  // its first call.
  const host::PluginLibrary plugin(fs::path("module") / host::LibraryFileName());
  fs::current_path(root_ / "elsewhere");
  EXPECT_EQ(CallThrough(plugin.api(), kDateOutOfRangeId, kDateOutOfRange), Ok("Beside"));
}

}  // namespace
}  // namespace zqw::test
