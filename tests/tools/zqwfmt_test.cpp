// zqwfmt run in-process with string streams against the built plug-in, which
// it finds beside the test executable as it finds it beside itself.

#include "zqwfmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "library_identity.h"
#include "plugin_library.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

using zqwfmt::RunZqwfmt;
using namespace std::string_literals;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome Invoke(const std::vector<std::string_view>& args, const std::string& standardInput = "") {
  std::istringstream in(standardInput);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunZqwfmt(args, in, out, err);
  return {status, out.str(), err.str()};
}

std::string ListedByTheLibrary() {
  const host::PluginLibrary library(BuiltLibraryPath());
  std::string lines;
  for (const std::string& id : host::FetchIdentifierList(library.api()).identifiers) {
    lines.append(id).push_back('\n');
  }
  return lines;
}

TEST(Zqwfmt, ListPrintsTheIdentifiersInTheLibrarysOrder) {
  const auto run = Invoke({"--list"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted);
  EXPECT_EQ(run.out, ListedByTheLibrary());
  EXPECT_TRUE(run.out.starts_with("API2_FORMAT1\n")) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Zqwfmt, ConvertsEachArgumentOnALineOfItsOwnByteForByte) {
  // After "--", what looks like an option is an input too.
  const auto run = Invoke(
      {"API2_FORMAT1", "0C0B0F", "", "a b", "x\ty\r", "\xC3\xA9", "--", "--help", "-x", "a'b"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted);
#if defined(_WIN32)
  // The wide command line, kept as UTF-8, reaches the plug-in in its code page.
  const std::string eAcute = "\xE9";
#else
  const std::string eAcute = "\xC3\xA9";
#endif
  EXPECT_EQ(run.out, "'0C0B0F'\n''\n'a b'\n'x\ty\r'\n'" + eAcute + "'\n'--help'\n'-x'\n'a'b'\n");
  EXPECT_EQ(run.err, "");
}

TEST(Zqwfmt, OptionsMayStandAnywhereBeforeTheEndOfOptions) {
  const auto run = Invoke({"API2_FORMAT1", "x", "-q", "--", "-q"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
  EXPECT_EQ(run.out, "'x'\n'-q'\n");
}

class ZqwfmtLogFiles : public ::testing::Test {
 protected:
  std::string Write(std::string_view name, std::string_view contents) const {
    const auto path = (directory_ / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  const host::TemporaryFolder temporary_;
  const std::filesystem::path& directory_ = temporary_.path();
};

TEST_F(ZqwfmtLogFiles, ShortOptionsStandForTheLongOnes) {
  const auto csv = Write("values.csv", "time;value\n1;0A0B\n");
  const std::string groupedWithFile = "-qi" + csv;
  const std::string inputWithValue = "--input=" + csv;
  const struct {
    std::vector<std::string_view> shortForm;
    std::vector<std::string_view> longForm;
  } cases[] = {
      {{"-l"}, {"--list"}},
      {{"-V"}, {"--version"}},
      {{"-h"}, {"--help"}},
      {{"-q", "-i", csv, "-c", "2", "-s", ";", "API_XX_XX"},
       {"--quiet", "--input", csv, "--column", "2", "--separator", ";", "API_XX_XX"}},
      {{groupedWithFile, "-c2=API_XX_XX", "-s;"},
       {"--quiet", inputWithValue, "--column=2=API_XX_XX", "--separator=;"}},
      {{"API_XX_XX", "-c", "2", "-s", ";", "-i", csv},
       {"--input", csv, "--column=2", "--separator", ";", "API_XX_XX"}},
  };
  for (const auto& [shortForm, longForm] : cases) {
    const auto viaShort = Invoke(shortForm);
    const auto viaLong = Invoke(longForm);
    EXPECT_EQ(viaShort.status, viaLong.status) << shortForm[0];
    EXPECT_EQ(viaShort.out, viaLong.out) << shortForm[0];
    EXPECT_EQ(viaShort.err, viaLong.err) << shortForm[0];
    EXPECT_FALSE(viaShort.out.empty()) << shortForm[0];
  }
  EXPECT_EQ(Invoke({"-i", csv, "-c", "2", "-s", ";", "API_XX_XX"}).out, "time;value\n1;10.11\n");
}

TEST(Zqwfmt, StandardInputGivesOneOutputLinePerInputLine) {
  const struct {
    std::string in;
    std::string out;
    std::string err;
  } cases[] = {
      {"a\nb\n", "'a'\n'b'\n", ""},
      {"a\nb", "'a'\n'b'\n", ""},        // the last line needs no newline
      {"a\r\nb\r\n", "'a'\n'b'\n", ""},  // CRLF logs
      {"a\r\nb\r", "'a'\n'b'\n", ""},    // a CR ends a last line without newline too
      {"a\rb\n", "'a\rb'\n", ""},        // only a CR before the newline is dropped
      {"a\r\r\n", "'a\r'\n", ""},
      {"", "", ""},
      {" x \t\n", "' x \t'\n", ""},
      {"-\n", "'-'\n", ""},
      {"a\n\n", "'a'\n''\n", ""},  // a log's last newline doubled
      {"\n", "''\n", ""},
      {"\r\na\r\n\r\n\nb", "''\n'a'\n''\n''\n'b'\n", ""},
  };
  for (const auto& [in, out, err] : cases) {
    const auto run = Invoke({"API2_FORMAT1", "-"}, in);
    EXPECT_EQ(run.status, zqwfmt::kAllConverted) << '"' << in << '"';
    EXPECT_EQ(run.out, out) << '"' << in << '"';
    EXPECT_EQ(run.err, err) << '"' << in << '"';
  }
  // An empty line that the function refuses is refused as any other value.
  const auto minSec = Invoke({"API_MIN_SEC_2OCTETS", "-"}, "0E10\n\n");
  EXPECT_EQ(minSec.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(minSec.out, "60:00\n\n");
  EXPECT_EQ(
      minSec.err,
      "zqwfmt: line 2: API_MIN_SEC_2OCTETS refused \"\": Status 2, ErrorCode -3 (input length "
      "not accepted)\n"
      "zqwfmt: 1 of 2 values refused\n");
}

// Three values, the middle one empty, in every way zqwfmt reads values: each
// gives its line, for a function that takes the empty text and for one that
// refuses it.
TEST_F(ZqwfmtLogFiles, EveryModeGivesOneOutputLinePerInputLine) {
  const auto lines = Write("lines.log", "0A0B\n\n0C0D\n");
  const auto csv = Write("values.csv", "1,0A0B\n2,\n3,0C0D\n");
  const struct {
    std::vector<std::string_view> args;
    std::string formatted;           // by API2_FORMAT1
    std::string refusedInTheMiddle;  // by API_XX_XX
  } cases[] = {
      {{"0A0B", "", "0C0D"}, "'0A0B'\n''\n'0C0D'\n", "10.11\n\n12.13\n"},
      {{"-"}, "'0A0B'\n''\n'0C0D'\n", "10.11\n\n12.13\n"},
      {{"--input", lines}, "'0A0B'\n''\n'0C0D'\n", "10.11\n\n12.13\n"},
      {{"--input", csv, "--column", "2"}, "1,'0A0B'\n2,''\n3,'0C0D'\n", "1,10.11\n2,\n3,12.13\n"},
  };
  for (const auto& [args, formatted, refusedInTheMiddle] : cases) {
    for (const std::string_view function : {"API2_FORMAT1", "API_XX_XX"}) {
      std::vector<std::string_view> command = args;
      command.insert(command.begin(), function);
      const auto run = Invoke(command, "0A0B\n\n0C0D\n");
      const bool refuses = function == "API_XX_XX";
      EXPECT_EQ(run.out, refuses ? refusedInTheMiddle : formatted) << args[0] << ' ' << function;
      EXPECT_EQ(run.status, refuses ? zqwfmt::kSomeRefused : zqwfmt::kAllConverted) << run.err;
      if (refuses) {
        EXPECT_TRUE(run.err.ends_with("zqwfmt: 1 of 3 values refused\n")) << run.err;
      }
    }
  }
}

TEST(Zqwfmt, ALongLogIsConvertedInOrder) {
  std::string log;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const auto value = std::to_string(i);
    log.append(value).append(i % 2 == 0 ? "\n" : "\r\n");
    expected.append("'").append(value).append("'\n");
  }
  const auto run = Invoke({"API2_FORMAT1", "-"}, log);
  EXPECT_EQ(run.status, zqwfmt::kAllConverted);
  EXPECT_TRUE(run.out == expected) << "the outputs differ from the inputs quoted in order";
}

TEST(Zqwfmt, ARefusedInputIsReportedAndTheNextOneConverted) {
  const auto run = Invoke({"API2_FORMAT1", "-"}, "a\nb\0c\r\nd"s);
  EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(run.out, "'a'\n\n'd'\n");
  EXPECT_EQ(run.err,
            "zqwfmt: line 2: API2_FORMAT1 cannot take \"b\\x00c\": it holds a NUL byte\n"
            "zqwfmt: 1 of 3 values refused\n");
}

TEST(Zqwfmt, RefusedInputsAreShownEscapedSoThatNoByteReachesTheTerminalRaw) {
  const struct {
    std::string input;
    std::string shown;
  } cases[] = {
      {"01\r02\r\n", R"("01\r02")"},    // a CR would hide the start of the message
      {"\x1B[31m0", R"("\x1B[31m0")"},  // an escape sequence would recolour the terminal
      {"0\xEF\xBB\xBF"
       "0E1",
       R"("0\xEF\xBB\xBF0E1")"},  // a byte-order mark is invisible
      {"\t\"\\\x7F\xC3\xA9", R"("\t\"\\\x7F\xC3\xA9")"},
      {"\x01\x1F ~~", R"("\x01\x1F ~~")"},
  };
  for (const auto& [input, shown] : cases) {
    // On standard input, whose bytes reach the plug-in as they are on every build.
    const auto run = Invoke({"API_MIN_SEC_2OCTETS", "-"}, input);
    EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
    EXPECT_EQ(run.err, "zqwfmt: line 1: API_MIN_SEC_2OCTETS refused " + shown +
                           ": Status 2, ErrorCode -3 (input length not accepted)\n"
                           "zqwfmt: 1 of 1 value refused\n");
  }
}

TEST(Zqwfmt, ALongRefusedInputIsCutAndItsLengthStated) {
  const std::string line(10 * 1024 * 1024, '7');
  const auto run = Invoke({"API_XX_XX", "-"}, "0A0B\n" + line + "\n0C0D\n");
  EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(run.out, "10.11\n\n12.13\n");
  EXPECT_EQ(run.err, "zqwfmt: line 2: API_XX_XX refused \"" + line.substr(0, 64) +
                         "\"... (10485760 bytes): Status 2, ErrorCode -3 (input length not "
                         "accepted)\n"
                         "zqwfmt: 1 of 3 values refused\n");
  // At the limit the input is shown whole.
  const std::string limit(64, 'x');
  EXPECT_EQ(Invoke({"API_XX_XX", limit}).err.find("..."), std::string::npos);
}

// Standard input that fails the test if it is read at all.
class NeverRead : public std::streambuf {
 protected:
  int_type underflow() override {
    ADD_FAILURE() << "standard input was read";
    return traits_type::eof();
  }
};

TEST(Zqwfmt, AnUnknownFunctionIsAUsageErrorThatNamesTheNearestIdentifiers) {
  const std::string listHint = "zqwfmt --list gives them all\n";
  const struct {
    std::vector<std::string_view> args;
    std::string message;
  } cases[] = {
      {{"api2_format1", "abc"}, "\"api2_format1\"; did you mean API2_FORMAT1? "},
      {{"API_XX_X", "-"}, "\"API_XX_X\"; did you mean API_XX_XX? "},
      {{"API_MIN_SEC_20CTETS", "-"}, "\"API_MIN_SEC_20CTETS\"; did you mean API_MIN_SEC_2OCTETS? "},
      // "--" ends the options, so an identifier may begin with '-'.
      {{"--", "-API2_FORMAT1", "-"}, "\"-API2_FORMAT1\"; did you mean API2_FORMAT1? "},
      {{"API_TEMPS", "-"},
       "\"API_TEMPS\"; did you mean API_TEMPS_ECOULE_7OCTETS or API_TEMPS_JJHHMMSS_4OCTETS? "},
      {{"API_DATE_from_JJMMAA", "-"},
       "\"API_DATE_from_JJMMAA\"; did you mean API_DATE_from_JJMMAA_BCD or "
       "API_DATE_from_JJMMAA_UNM? "},
      {{"API_DATE_from_AAMMJJ_BCDX_Y", "-"},
       "\"API_DATE_from_AAMMJJ_BCDX_Y\"; did you mean API_DATE_from_AAMMJJ_BCD? "},
      {{"NO_SUCH_ID", "-"}, "\"NO_SUCH_ID\"; "},
      {{"", "-"}, "\"\"; "},
      // The function of a column too, before any log is opened.
      {{"--column", "3=API_XX_X", "--input", "no-such.log"},
       "\"API_XX_X\"; did you mean API_XX_XX? "},
      {{"--column", "2", "--column", "3=API_CD", "API_XX_XX", "-"},
       "\"API_CD\"; did you mean API_CD_XXXX? "},
  };
  for (const auto& [args, message] : cases) {
    NeverRead never;
    std::istream in(&never);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunZqwfmt(args, in, out, err), zqwfmt::kCannotRun) << message;
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "zqwfmt: unknown function " + message + listHint);
  }
}

TEST(Zqwfmt, UsageErrorsNameTheProblemAndGiveAHint) {
  const struct {
    std::vector<std::string_view> args;
    std::string problem;
  } cases[] = {
      {{}, "no function identifier given"},
      {{"--library"}, "missing value after --library"},
      {{"--list", "--library"}, "missing value after --library"},
      {{"--library=", "API2_FORMAT1", "x"}, "missing value after --library"},
      {{"--library", "", "API2_FORMAT1", "x"}, "missing value after --library"},
      {{"--library", "x.so"}, "no function identifier given"},
      {{"--bogus", "API2_FORMAT1", "x"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-qx", "API2_FORMAT1", "a"}, "unknown option -x"},
      {{"API2_FORMAT1", "a", "--bogus"}, "unknown option --bogus"},  // options after the ID too
      {{"-i"}, "missing value after --input"},
      {{"API2_FORMAT1", "-c"}, "missing value after --column"},
      {{"--column", "2=", "-"}, "--column 2= names no function"},
      {{"-c", "x=API_XX_XX", "-"}, "--column takes a column number from 1, not x=API_XX_XX"},
      {{"-c2", "-c", "2=API_XX_XX", "API2_FORMAT1", "-"}, "--column 2 is given twice"},
      {{"-c", "2=API_XX_XX"}, "no log given (give - for standard input, or --input FILE)"},
      {{"-c", "2=API_XX_XX", "a,0A0B"},
       "--column reads the lines of a log: give - or --input FILE"},
      {{"-c", "2", "-c", "3=API_XX_XX", "-"}, "no function identifier given"},  // for column 2
      {{"--header", "API2_FORMAT1", "a"}, "--header applies to logs: give - or --input FILE"},
      {{"--list", "--column", "2"}, "--list takes no function identifier or input"},
      {{"API2_FORMAT1"},
       "no input given for API2_FORMAT1 (give INPUT..., - for standard input, or --input FILE)"},
      {{"--list", "API2_FORMAT1"}, "--list takes no function identifier or input"},
      {{"--version", "API2_FORMAT1", "x"}, "--version takes no function identifier or input"},
      {{"--version", "--list"}, "give either --list or --version"},
      {{"--list", "--input", "a.log"}, "--list takes no function identifier or input"},
      {{"API2_FORMAT1", "a", "-"}, "- (standard input) must be the only input"},
      {{"API2_FORMAT1", "-", "-"}, "- (standard input) must be the only input"},
      {{"--input"}, "missing value after --input"},
      {{"--input=", "API2_FORMAT1"}, "missing value after --input"},
      {{"--input", "a.log", "API2_FORMAT1", "-"},
       "give no INPUT for API2_FORMAT1 with --input (--input - reads standard input)"},
      {{"--column", "0", "API2_FORMAT1", "-"}, "--column takes a column number from 1, not 0"},
      {{"--column=2x", "API2_FORMAT1", "-"}, "--column takes a column number from 1, not 2x"},
      {{"--column", "-1", "API2_FORMAT1", "-"}, "--column takes a column number from 1, not -1"},
      {{"--column", "2", "API2_FORMAT1", "a,b"},
       "--column reads the lines of a log: give - or --input FILE"},
      {{"--separator", ";", "API2_FORMAT1", "-"}, "--separator applies to --column"},
      {{"--column", "2", "--separator", ";;", "API2_FORMAT1", "-"},
       "--separator takes one character other than a double quote, CR or LF"},
      {{"--column", "2", "--separator=\"", "API2_FORMAT1", "-"},
       "--separator takes one character other than a double quote, CR or LF"},
      {{"--quiet=yes", "API2_FORMAT1", "-"}, "unknown option --quiet=yes"},
  };
  for (const auto& [args, problem] : cases) {
    const auto run = Invoke(args, "never read\n");
    EXPECT_EQ(run.status, zqwfmt::kCannotRun) << problem;
    EXPECT_EQ(run.out, "") << problem;
    EXPECT_TRUE(run.err.starts_with("zqwfmt: " + problem + "\nusage: zqwfmt ")) << run.err;
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 2) << run.err;
  }
}

TEST(Zqwfmt, HelpGoesToStandardOutputWhateverFollows) {
  for (const auto& args : {std::vector<std::string_view>{"--help"},
                           {"--list", "--help", "-x"},
                           {"--column", "2", "--help", "--bogus"}}) {
    const auto run = Invoke(args);
    EXPECT_EQ(run.status, zqwfmt::kAllConverted);
    EXPECT_TRUE(run.out.starts_with("usage: zqwfmt")) << run.out;
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(run.err, "");
  }
}

TEST(Zqwfmt, LibraryOptionLoadsTheNamedFile) {
  const StagedPlugin staged;
  const std::string copy = (staged.directory() / host::LibraryFileName()).string();
  const std::string withValue = "--library=" + copy;
  for (const auto& args : {std::vector<std::string_view>{"--library", copy, "API2_FORMAT1", "v"},
                           {withValue, "API2_FORMAT1", "v"}}) {
    const auto run = Invoke(args);
    EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
    EXPECT_EQ(run.out, "'v'\n");
  }
}

TEST(Zqwfmt, ALibraryThatCannotBeLoadedStopsBeforeAnyInputAndSaysWhyInWords) {
  const StagedPlugin staged;
  const auto missing = (staged.directory() / "missing" / host::LibraryFileName()).string();
  // With an extension: Windows looks for a name without one with ".dll" added.
  const auto notALibrary = (staged.directory() / "not-a-library.dll").string();
  std::ofstream(notALibrary) << "plain text\n";
  const std::string withValue = "--library=" + missing;
  // A library built for another processor (64-bit ARM, or x86-64 where the
  // host is ARM): only its first header, which is what tells.
  const bool hostIsArm = host::ThisProgramKind().processor == "aarch64";
  const std::string otherName = hostIsArm ? "x86-64" : "aarch64";
  const auto otherProcessor = (staged.directory() / otherName / host::LibraryFileName()).string();
  std::filesystem::create_directory(staged.directory() / otherName);
  std::string elfHeader(64, '\0');
  elfHeader.replace(0, 7,
                    "\x7F"
                    "ELF\x02\x01\x01");
  elfHeader[0x10] = 3;                            // a shared object
  elfHeader[0x12] = hostIsArm ? '\x3E' : '\xB7';  // the machine
  std::ofstream(otherProcessor, std::ios::binary) << elfHeader;
  // The system's own words for a missing file, and on Windows its number too.
#if defined(_WIN32)
  const std::string notFound = R"(: [A-Za-z][^\n]* \(Windows error 126\)\n$)";
#else
  const std::string notFound = ": cannot open shared object file: No such file or directory\n$";
#endif
  const std::string notAModule = ": not a library \\(neither an ELF nor a PE file\\)\n$";
  const std::string builtForAnother =
      ": built for " + otherName + R"( \(ELF 64-bit\); this zqwfmt_test(\.exe)? is [^\n]+\)\n$)";
  const struct {
    std::vector<std::string_view> args;
    std::string reason;
  } cases[] = {
      {{"--library", missing, "API2_FORMAT1", "v"}, notFound},
      {{withValue, "--list"}, notFound},
      {{withValue, "--version"}, notFound},
      {{"--library", notALibrary, "API2_FORMAT1", "-"}, notAModule},
      {{"--library", otherProcessor, "--list"}, builtForAnother},
      {{"--library", otherProcessor, "--version"}, builtForAnother},
  };
  for (const auto& [args, reason] : cases) {
    const auto run = Invoke(args, "v\n");
    EXPECT_EQ(run.status, zqwfmt::kCannotRun) << args[1];
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("zqwfmt: cannot load ")) << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(reason))) << run.err;
  }
}

TEST(Zqwfmt, VersionNamesTheToolAndTheLoadedPlugin) {
  const auto run = Invoke({"--version"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
#if defined(_WIN32)
  const std::string pluginVersion = "1.4.0.0";  // the DLL's version resource
#else
  const std::string pluginVersion = "1.4.0";
#endif
  EXPECT_EQ(run.out, "zqwfmt 1.4.0\nZQWFormattingAPI " + pluginVersion + " (" +
                         (host::ExecutableDirectory() / host::LibraryFileName()).string() + ")\n");
}

// Standard input as a slow writer feeds it: one piece at a time, and before
// handing out each piece after the first, a note of what had been written out
// by then.
class SlowWriter : public std::streambuf {
 public:
  SlowWriter(std::vector<std::string> pieces, const std::string& writtenOut)
      : pieces_(std::move(pieces)), writtenOut_(writtenOut) {}

  // What had been written out when each piece after the first was asked for.
  const std::vector<std::string>& seenBeforePieces() const { return seen_; }

 protected:
  int_type underflow() override {
    if (next_ == pieces_.size()) return traits_type::eof();
    if (next_ > 0) seen_.push_back(writtenOut_);
    std::string& piece = pieces_[next_++];
    setg(piece.data(), piece.data(), piece.data() + piece.size());
    return traits_type::to_int_type(piece.front());
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  const std::string& writtenOut_;
  std::vector<std::string> seen_;
};

// Standard output that holds what is written until it is flushed, as a
// stream to a file or a pipe does.
class HeldOutput : public std::stringbuf {
 public:
  const std::string& writtenOut() const { return writtenOut_; }

 protected:
  int sync() override {
    writtenOut_ = str();
    return 0;
  }

 private:
  std::string writtenOut_;
};

TEST(Zqwfmt, EachOutputIsWrittenOutBeforeWaitingForMoreInput) {
  HeldOutput held;
  SlowWriter writer({"0A0B\n", "0C", "0D\r\n0E0F\n0102", "\n"}, held.writtenOut());
  std::istream in(&writer);
  std::ostream out(&held);
  std::ostringstream err;
  const std::vector<std::string_view> args{"API_XX_XX", "-"};
  EXPECT_EQ(RunZqwfmt(args, in, out, err), zqwfmt::kAllConverted) << err.str();
  EXPECT_EQ(held.writtenOut(), "10.11\n12.13\n14.15\n01.02\n");
  // A piece that ends inside a line leaves nothing new to write out.
  EXPECT_EQ(writer.seenBeforePieces(),
            (std::vector<std::string>{"10.11\n", "10.11\n", "10.11\n12.13\n14.15\n"}));
}

TEST(Zqwfmt, ByteOrderMarksOfUtf8AndUtf16LogsAreRecognisedAndKept) {
  const std::string refusedUtf8Line2 =
      "zqwfmt: line 2: API_MIN_SEC_2OCTETS refused \"0F\": Status 2, ErrorCode -3 (input length "
      "not accepted)\n"
      "zqwfmt: 1 of 2 values refused\n";
  const std::string refusedWithoutMark =
      "zqwfmt: line 1: API_MIN_SEC_2OCTETS refused \"\\xFF0E10\": Status 2, ErrorCode -3 (input "
      "length not accepted)\n"
      "zqwfmt: 1 of 1 value refused\n";
  const struct {
    std::vector<std::string> pieces;
    std::string out;
    std::string err;
  } cases[] = {
      {{"\xEF\xBB\xBF"
        "0E10\r\n0F\n"},
       "\xEF\xBB\xBF"
       "60:00\n\n",
       refusedUtf8Line2},
      {{"\xEF", "\xBB",
        "\xBF"
        "0E10\n"},
       "\xEF\xBB\xBF"
       "60:00\n",
       ""},  // the mark arrives byte by byte
      {{"\xFF\xFE"
        "0\0E\0"
        "1\0"
        "0\0\r\0\n\0"s},
       "\xFF\xFE"
       "6\0"
       "0\0:\0"
       "0\0"
       "0\0\n\0"s,
       ""},
      {{"\xFE",
        "\xFF\0"
        "0\0E\0"s,
        "1\0"
        "0\0\n"s},
       "\xFE\xFF\0"
       "6\0"
       "0\0:\0"
       "0\0"
       "0\0\n"s,
       ""},  // units split across pieces
      {{"\xFF"
        "0E10\n"},
       "\n",
       refusedWithoutMark},
      {{"\xFF\xFE"}, "\xFF\xFE", ""},  // a log of its mark alone
  };
  for (const auto& [pieces, out, err] : cases) {
    HeldOutput held;
    SlowWriter writer(pieces, held.writtenOut());
    std::istream in(&writer);
    std::ostream output(&held);
    std::ostringstream messages;
    const std::vector<std::string_view> args{"API_MIN_SEC_2OCTETS", "-"};
    RunZqwfmt(args, in, output, messages);
    EXPECT_EQ(held.str(), out) << testing::PrintToString(pieces);
    EXPECT_EQ(messages.str(), err) << testing::PrintToString(pieces);
  }
}

// `text` as a UTF-16 LE file writes it, its mark first.
std::string Utf16LittleEndian(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string Utf8WithMark(std::u8string_view text) {
  return "\xEF\xBB\xBF" + std::string(text.begin(), text.end());
}

TEST(Zqwfmt, Utf16IsHandedToThePluginInItsCodePageAndItsOutputWrittenInUtf16) {
  // e-acute, the euro sign (0x80 in Windows-1252), a character the code page
  // lacks and has no best fit for, and a last lone byte, taken as U+FFFD.
  const std::string utf16 = Utf16LittleEndian(u"\u00E9\u20AC\u4E00\n") + "A";
  const auto run = Invoke({"API2_FORMAT1", "-"}, utf16);
  // The plug-in was given "\xE9\x80?" and "?", and its bytes are read as
  // Windows-1252.
  EXPECT_EQ(run.out, Utf16LittleEndian(u"'\u00E9\u20AC?'\n'?'\n"));
  EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
}

TEST_F(ZqwfmtLogFiles, ACsvExportKeepsEveryByteItsConvertedFieldsDoNotHold) {
  // As exported: a header, quoted fields with separators inside, characters
  // of no ANSI code page (one a surrogate pair in UTF-16), CRLF and LF.
  const std::u16string csv16 =
      u"\"heure\";\"valeur\";\"dur\u00E9e\";\"note \u03A9\"\r\n"
      u"1;0A0B;\"0E10\";\"moteur; froid \u65E5\u672C\"\r\n"
      u"2;\"FF64\";003C;\u20AC \U0001D11E\r\n"
      u"3;0A0;0E10;\u03A9\n";
  const std::u16string expected16 =
      u"\"heure\";\"valeur\";\"dur\u00E9e\";\"note \u03A9\"\r\n"
      u"1;10.11;\"60:00\";\"moteur; froid \u65E5\u672C\"\r\n"
      u"2;\"255.100\";01:00;\u20AC \U0001D11E\r\n"
      u"3;0A0;60:00;\u03A9\n";
  const std::u8string csv8 =
      u8"\"heure\";\"valeur\";\"dur\u00E9e\";\"note \u03A9\"\r\n"
      u8"1;0A0B;\"0E10\";\"moteur; froid \u65E5\u672C\"\r\n"
      u8"2;\"FF64\";003C;\u20AC \U0001D11E\r\n"
      u8"3;0A0;0E10;\u03A9\n";
  const std::u8string expected8 =
      u8"\"heure\";\"valeur\";\"dur\u00E9e\";\"note \u03A9\"\r\n"
      u8"1;10.11;\"60:00\";\"moteur; froid \u65E5\u672C\"\r\n"
      u8"2;\"255.100\";01:00;\u20AC \U0001D11E\r\n"
      u8"3;0A0;60:00;\u03A9\n";
  const struct {
    std::string name;
    std::string log;
    std::string out;
  } cases[] = {
      {"utf16.csv", Utf16LittleEndian(csv16), Utf16LittleEndian(expected16)},
      {"utf8.csv", Utf8WithMark(csv8), Utf8WithMark(expected8)},
  };
  for (const auto& [name, log, out] : cases) {
    const auto path = Write(name, log);
    const auto run = Invoke({"--header", "-s", ";", "-c", "2=API_XX_XX", "--column",
                             "3=API_MIN_SEC_2OCTETS", "--input", path});
    EXPECT_TRUE(run.out == out) << name << ": " << testing::PrintToString(run.out);
    EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
    EXPECT_EQ(run.err, "zqwfmt: " + path +
                           ": line 4: API_XX_XX refused \"0A0\": Status 2, ErrorCode -3 (input "
                           "length not accepted)\n"
                           "zqwfmt: values refused: column 2: 1 of 3, column 3: 0 of 3\n");
  }
}

TEST_F(ZqwfmtLogFiles, TheHeaderOfEachLogPassesThroughUncounted) {
  const auto first = Write("first.csv", "value\n0A0B\n");
  const auto second = Write("second.csv", "value\r\n0C0D\n");
  const auto run = Invoke({"--header", "-i", first, "-i", second, "API_XX_XX"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
  EXPECT_EQ(run.out, "value\n10.11\nvalue\r\n12.13\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ZqwfmtLogFiles, InputFilesAreReadInTurnAndNamedInMessages) {
  const auto first = Write("first.log", "0E10\n0E1\n");
  const auto second = Write("second.log",
                            "\xEF\xBB\xBF"
                            "003C\r\nFFFF");
  const auto run = Invoke(
      {"--input", first, "--input=" + second, "--input", "-", "API_MIN_SEC_2OCTETS"}, "0001\n");
  EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(run.out,
            "60:00\n\n"
            "\xEF\xBB\xBF"
            "01:00\n1092:15\n00:01\n");
  EXPECT_EQ(run.err, "zqwfmt: " + first +
                         ": line 2: API_MIN_SEC_2OCTETS refused \"0E1\": Status 2, ErrorCode -3 "
                         "(input length not accepted)\n"
                         "zqwfmt: 1 of 5 values refused\n");
}

TEST_F(ZqwfmtLogFiles, AFileThatCannotBeOpenedStopsTheRunBeforeAnyConversion) {
  const auto present = Write("present.log", "0E10\n");
  const auto missing = (directory_ / "missing.log").string();
  const auto folder = directory_.string();
  const struct {
    std::string unreadable;
    std::string reason;
  } cases[] = {{missing, "No such file or directory"}, {folder, "it is a folder"}};
  for (const auto& [unreadable, reason] : cases) {
    const auto run = Invoke({"--input", present, "--input", unreadable, "API_MIN_SEC_2OCTETS"});
    EXPECT_EQ(run.status, zqwfmt::kCannotRun);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zqwfmt: cannot open " + unreadable + ": " + reason + "\n");
  }
}

TEST_F(ZqwfmtLogFiles, ColumnOfACsvLogIsConvertedInPlace) {
  const std::string csv =
      "time,value,note\r\n"    // a header without --header: refused, passed through
      "1,0A0B,ok\r\n"          // CRLF stays
      "2,\"0C0D\",\"a, b\"\n"  // a quoted value stays quoted
      "\"3,5\",0E0F,\n"        // a separator inside quotes, an empty last field
      "4,,empty value\n"       // an empty value, refused by the function
      "\n"                     // an empty line stays
      "5\n"                    // no second column
      "6,\"0A0B,x\n"           // quotes not closed
      "\"7\"x,0A0B\n"          // text after a closing quote
      "8,0A0,short\n"          // refused value
      "\"9\"\"\",FF64";        // a doubled quote; the last line gets its newline
  const auto log = Write("values.csv", csv);
  const auto run = Invoke({"--input", log, "--column", "2", "API_XX_XX"});
  EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(run.out,
            "time,value,note\r\n"
            "1,10.11,ok\r\n"
            "2,\"12.13\",\"a, b\"\n"
            "\"3,5\",14.15,\n"
            "4,,empty value\n"
            "\n"
            "5\n"
            "6,\"0A0B,x\n"
            "\"7\"x,0A0B\n"
            "8,0A0,short\n"
            "\"9\"\"\",255.100\n");
  const std::string at = "zqwfmt: " + log + ": line ";
  const std::string lengthRefused = ": Status 2, ErrorCode -3 (input length not accepted)\n";
  EXPECT_EQ(run.err, at + "1: API_XX_XX refused \"value\"" + lengthRefused + at +
                         "5: API_XX_XX refused \"\"" + lengthRefused + at +
                         "6: no column 2 (the line has 1)\n" + at +
                         "7: no column 2 (the line has 1)\n" + at +
                         "8: a quoted field up to column 2 is not closed\n" + at +
                         "9: a quoted field up to column 2 is not closed\n" + at +
                         "10: API_XX_XX refused \"0A0\"" + lengthRefused +
                         "zqwfmt: 7 of 11 values refused\n");
}

TEST(Zqwfmt, SeveralColumnsAreConvertedInOnePassEachByItsFunction) {
  const struct {
    std::string in;
    std::string out;
    std::string err;
  } cases[] = {
      // Out of order on the command line, one by the function operand.
      {"0E10,x,0A0B,y,\"0C0D\"\n", "60:00,x,10.11,y,\"12.13\"\n", ""},
      {"0E10,x,0A0B\n", "60:00,x,10.11\n",
       "zqwfmt: line 1: no column 5 (the line has 3)\n"
       "zqwfmt: values refused: column 1: 0 of 1, column 3: 0 of 1, column 5: 1 of 1\n"},
      {"0E10,\"x\n", "60:00,\"x\n",
       "zqwfmt: line 1: a quoted field up to column 3 is not closed\n"
       "zqwfmt: line 1: a quoted field up to column 5 is not closed\n"
       "zqwfmt: values refused: column 1: 0 of 1, column 3: 1 of 1, column 5: 1 of 1\n"},
      {"0E1,,0A0,,0C0D\n", "0E1,,0A0,,12.13\n",
       "zqwfmt: line 1: API_MIN_SEC_2OCTETS refused \"0E1\": Status 2, ErrorCode -3 (input length "
       "not accepted)\n"
       "zqwfmt: line 1: API_XX_XX refused \"0A0\": Status 2, ErrorCode -3 (input length not "
       "accepted)\n"
       "zqwfmt: values refused: column 1: 1 of 1, column 3: 1 of 1, column 5: 0 of 1\n"},
  };
  for (const auto& [in, out, err] : cases) {
    const auto run = Invoke(
        {"-c", "5", "--column=3=API_XX_XX", "-c", "1=API_MIN_SEC_2OCTETS", "API_XX_XX", "-"}, in);
    EXPECT_EQ(run.out, out) << in;
    EXPECT_EQ(run.err, err) << in;
    EXPECT_EQ(run.status, err.empty() ? zqwfmt::kAllConverted : zqwfmt::kSomeRefused) << in;
  }
}

TEST(Zqwfmt, ColumnOutputIsQuotedWhenItWouldSplitTheField) {
  const struct {
    std::string separator;
    std::string in;
    std::string out;
  } cases[] = {
      {";", "x;a\"b;y\n", "x;\"'a\"\"b'\";y\n"},  // the quote in the output is doubled
      {"'", "x'a'y\n", "x'\"'a'\"'y\n"},          // the output holds the separator
      {"\t", "x\t\"a\"\n", "x\t\"'a'\"\n"},
      {" ", "a\n", "'a'\n"},  // column 1 of one
  };
  for (const auto& [separator, in, out] : cases) {
    const std::vector<std::string_view> args{
        "--column", separator == " " ? "1" : "2", "--separator", separator, "API2_FORMAT1", "-"};
    const auto run = Invoke(args, in);
    EXPECT_EQ(run.out, out) << in;
    EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
  }
}

// The progress line as drawn at the start of a run.
const std::string kFirstProgress = "\rzqwfmt: 0 values, 0 %";

// What erases a progress line: blanks over it, the cursor back at its start.
std::string ErasedProgress(std::string_view drawn) {
  std::string erased = "\r";
  erased.append(drawn.size() - 1, ' ');
  erased += '\r';
  return erased;
}

TEST_F(ZqwfmtLogFiles, ProgressIsShownOnlyOnATerminalForFilesOfKnownSize) {
  const auto log = Write("values.log", "0E10\n003C\n");
  const zqwfmt::StandardStreams terminal{.errorIsTerminal = true, .inputSize = std::nullopt};
  const zqwfmt::StandardStreams file{.errorIsTerminal = false, .inputSize = 10};
  const zqwfmt::StandardStreams terminalAndFile{.errorIsTerminal = true, .inputSize = 10};
  const std::string once = "60:00\n01:00\n";
  const struct {
    std::vector<std::string_view> args;
    zqwfmt::StandardStreams streams;
    bool shown;
    std::string out;
  } cases[] = {
      {{"--input", log, "API_MIN_SEC_2OCTETS"}, terminal, true, once},
      {{"API_MIN_SEC_2OCTETS", "-"}, terminalAndFile, true, once},  // standard input from a file
      {{"--quiet", "--input", log, "API_MIN_SEC_2OCTETS"}, terminal, false, once},
      {{"--input", log, "API_MIN_SEC_2OCTETS"}, file, false, once},  // not a terminal
      {{"API_MIN_SEC_2OCTETS", "-"}, terminal, false, once},         // a pipe: no size
      // One log of unknown size leaves the share unknown.
      {{"--input", log, "--input", "-", "API_MIN_SEC_2OCTETS"}, terminal, false, once + once},
  };
  for (const auto& [args, streams, shown, expected] : cases) {
    std::istringstream in("0E10\n003C\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunZqwfmt(args, in, out, err, streams), zqwfmt::kAllConverted) << err.str();
    EXPECT_EQ(out.str(), expected);
    if (!shown) {
      EXPECT_EQ(err.str(), "") << args[0];
      continue;
    }
    // Drawn at the start, then erased.
    EXPECT_TRUE(err.str().starts_with(kFirstProgress)) << err.str();
    EXPECT_TRUE(err.str().ends_with(ErasedProgress(kFirstProgress))) << err.str();
  }
}

TEST_F(ZqwfmtLogFiles, AMessageErasesTheProgressLineFirst) {
  const auto log = Write("values.log", "0E1\n");
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string_view> args{"--input", log, "API_MIN_SEC_2OCTETS"};
  EXPECT_EQ(RunZqwfmt(args, in, out, err, {.errorIsTerminal = true, .inputSize = std::nullopt}),
            zqwfmt::kSomeRefused);
  EXPECT_EQ(err.str(), kFirstProgress + ErasedProgress(kFirstProgress) + "zqwfmt: " + log +
                           ": line 1: API_MIN_SEC_2OCTETS refused \"0E1\": Status 2, ErrorCode -3 "
                           "(input length not accepted)\n"
                           "zqwfmt: 1 of 1 value refused\n");
}

// Standard error that keeps each write apart, as the system sees them.
class WritesKeptApart : public std::streambuf {
 public:
  const std::vector<std::string>& writes() const { return writes_; }

 protected:
  int_type overflow(int_type byte) override {
    pending_ += traits_type::to_char_type(byte);
    return byte;
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    pending_.append(bytes, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    if (!pending_.empty()) writes_.push_back(std::move(pending_));
    pending_.clear();
    return 0;
  }

 private:
  std::string pending_;
  std::vector<std::string> writes_;
};

TEST_F(ZqwfmtLogFiles, MessagesAreWrittenInWholeLinesThatAPipeKeepsWhole) {
  // Many refusals, and a message made long by a long file name.
  std::string log;
  for (int i = 0; i < 5000; ++i) log += "0A0\n";
  const std::string longName = std::string(3000, 'x') + ".log";
  const struct {
    std::vector<std::string_view> args;
    std::size_t lines;
  } cases[] = {
      {{"API_XX_XX", "-"}, 5001},
      {{"--input", longName, "API_XX_XX"}, 1},
  };
  for (const auto& [args, lines] : cases) {
    std::istringstream in(log);
    std::ostringstream out;
    WritesKeptApart kept;
    std::ostream err(&kept);
    RunZqwfmt(args, in, out, err);
    std::size_t written = 0;
    for (const std::string& write : kept.writes()) {
      EXPECT_LE(write.size(), 4096u);
      EXPECT_TRUE(write.ends_with('\n')) << write;
      written += static_cast<std::size_t>(std::ranges::count(write, '\n'));
      // Each line at most 1024 bytes, newline included.
      for (std::size_t begin = 0; begin < write.size();) {
        const std::size_t end = write.find('\n', begin) + 1;
        EXPECT_LE(end - begin, 1024u);
        begin = end;
      }
    }
    EXPECT_EQ(written, lines);
    // Whole lines, many at once: far fewer writes than lines.
    EXPECT_LE(kept.writes().size(), lines / 20 + 1);
  }
}

// A stream end that fails as a full disk or a broken device does.
class FailingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  int_type underflow() override { throw std::runtime_error("device failure"); }
};

TEST(Zqwfmt, FailedReadingOrWritingIsNoSuccess) {
  FailingBuffer failing;
  std::ostringstream err;
  {
    std::istringstream in;
    std::ostream out(&failing);
    const std::vector<std::string_view> args{"API2_FORMAT1", "x"};
    EXPECT_EQ(RunZqwfmt(args, in, out, err), zqwfmt::kCannotRun);
    EXPECT_EQ(err.str(), "zqwfmt: cannot write the outputs\n");
  }
  err.str("");
  {
    std::istream in(&failing);
    std::ostringstream out;
    const std::vector<std::string_view> args{"API2_FORMAT1", "-"};
    EXPECT_EQ(RunZqwfmt(args, in, out, err), zqwfmt::kCannotRun);
    EXPECT_EQ(err.str(), "zqwfmt: cannot read standard input\n");
  }
  err.str("");
  {
    // What was read before the failure is converted and written out.
    class FailingAfterALine : public std::streambuf {
     protected:
      int_type underflow() override {
        if (gave_) throw std::runtime_error("device failure");
        gave_ = true;
        setg(line_, line_, line_ + 2);
        return 'a';
      }

     private:
      char line_[2] = {'a', '\n'};
      bool gave_ = false;
    } failingAfterALine;
    std::istream in(&failingAfterALine);
    std::ostringstream out;
    const std::vector<std::string_view> args{"API2_FORMAT1", "-"};
    EXPECT_EQ(RunZqwfmt(args, in, out, err), zqwfmt::kCannotRun);
    EXPECT_EQ(out.str(), "'a'\n");
    EXPECT_EQ(err.str(), "zqwfmt: cannot read standard input\n");
  }
}

}  // namespace
}  // namespace zqw::test
