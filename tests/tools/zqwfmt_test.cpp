// zqwfmt run in-process with string streams against the built plug-in, which
// it finds beside the test executable as it finds it beside itself.

#include "zqwfmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "library_identity.h"
#include "plugin_library.h"
#include "staged_library.h"
#include "support/staged_plugin.h"
#include "zqwfmt_outcome.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "support/child_process_posix.h"
#endif

namespace zqw::test {
namespace {

using zqwfmt::RunZqwfmt;
using namespace std::string_literals;

// The arguments leave out the program's name and are views, so the strings behind them must
// outlive the call. No StandardStreams are passed, so the runs made here use RunZqwfmt's default
// for them.
Outcome Invoke(const std::vector<std::string_view>& args, const std::string& standardInput = "") {
  std::istringstream in(standardInput);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunZqwfmt(args, in, out, err);
  return {status, out.str(), err.str()};
}

std::string Repeated(std::string_view text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated.append(text);
  return repeated;
}

// `text` as a UTF-16 LE file writes it, its mark first.
std::string Utf16LittleEndian(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    // The low byte goes first: U+20AC is written as AC 20. A character beyond U+FFFF is already
    // two units in the text and comes out as two such pairs.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Asks the plug-in directly through the host kit, so that what --list prints is held against the
// library's own answer and not against a copy kept in this test.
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
  // Pins the first line as well: if both lists came back empty, the comparison above would still
  // hold.
  EXPECT_TRUE(run.out.starts_with("API2_FORMAT1\n")) << run.out;
  EXPECT_EQ(run.err, "");
}

// API2_FORMAT1 sets its input between apostrophes and escapes none inside it, so a'b gives 'a'b'.
// The nine arguments after the identifier give eight lines, since the first "--" is not a value;
// the empty argument is one and gives ''.
TEST(Zqwfmt, ConvertsEachArgumentOnALineOfItsOwnByteForByte) {
  // After "--", what looks like an option is an input too.
  const auto run = Invoke(
      {"API2_FORMAT1", "0C0B0F", "", "a b", "x\ty\r", "\xC3\xA9", "--", "--help", "-x", "a'b"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted);
#if defined(_WIN32)
  // The wide command line, kept as UTF-8, reaches the plug-in in its code page.
  const std::string eAcute = "\xE9";
#else
  // Here the bytes of the argument reach the plug-in unchanged, so the two UTF-8 bytes come back
  // between the apostrophes.
  const std::string eAcute = "\xC3\xA9";
#endif
  EXPECT_EQ(run.out, "'0C0B0F'\n''\n'a b'\n'x\ty\r'\n'" + eAcute + "'\n'--help'\n'-x'\n'a'b'\n");
  EXPECT_EQ(run.err, "");
}

// The same text plays both parts: the "-q" before "--" is the quiet option and leaves no line, the
// one after it is a value and comes out as '-q'.
TEST(Zqwfmt, OptionsMayStandAnywhereBeforeTheEndOfOptions) {
  const auto run = Invoke({"API2_FORMAT1", "x", "-q", "--", "-q"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
  EXPECT_EQ(run.out, "'x'\n'-q'\n");
}

// Gives each test a temporary folder of its own. directory_ is initialised from temporary_ and
// members are initialised in the order of their declaration, so temporary_ has to stay first.
class ZqwfmtLogFiles : public ::testing::Test {
 protected:
  std::string Write(std::string_view name, std::string_view contents) const {
    const auto path = (directory_ / name).string();
    // Binary mode keeps Windows from turning "\n" into "\r\n", which would change the line ends
    // under test. The unnamed stream is destroyed at the end of the statement, so the file is
    // closed and complete before its path is returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  const host::TemporaryFolder temporary_;
  const std::filesystem::path& directory_ = temporary_.path();
};

TEST_F(ZqwfmtLogFiles, ShortOptionsStandForTheLongOnes) {
  const auto csv = Write("values.csv", "time;value\n1;0A0B\n");
  // A group of short options whose last one takes a value: q stands alone, and what follows i is
  // the file's path. The string is named because the argument lists hold views of it.
  const std::string groupedWithFile = "-qi" + csv;
  const std::string inputWithValue = "--input=" + csv;
  // Each row pairs two spellings of one command. The last two mix forms: values attached to the
  // option ("-c2=API_XX_XX", "-s;") or set apart, and the function identifier before or after the
  // options.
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
    // Without this, two spellings that both failed with the same message would pass as equal.
    EXPECT_FALSE(viaShort.out.empty()) << shortForm[0];
  }
  // Ties the comparisons above to a known result. Column 2 of the second line, 0A0B, is the bytes
  // 10 and 11 and gives 10.11; the header's "value" is refused by the function and passes through
  // as it was.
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
      "not accepted): it takes 4 characters, not 0\n"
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
        const std::string summary = args.size() > 2 && args[2] == "--column"
                                        ? "zqwfmt: column 2 (API_XX_XX): 1 of 3 values refused\n"
                                        : "zqwfmt: 1 of 3 values refused\n";
        EXPECT_TRUE(run.err.ends_with(summary)) << run.err;
      }
    }
  }
}

// The values 0 to 19999 are unlike one another, so a line lost, doubled or swapped shows up. LF
// and CRLF alternate, and the expected output has plain newlines throughout.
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
  // Compared with == inside EXPECT_TRUE, so that a failure prints this sentence and not two texts
  // of about 149 KB each.
  EXPECT_TRUE(run.out == expected) << "the outputs differ from the inputs quoted in order";
}

TEST(Zqwfmt, ARefusedInputIsReportedAndTheNextOneConverted) {
  const auto run = Invoke({"API2_FORMAT1", "-"}, "a\nb\0c\r\nd"s);
  EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(run.out, "'a'\n\n'd'\n");
  EXPECT_EQ(run.err,
            "zqwfmt: line 2: API2_FORMAT1 cannot take \"b\\x00c\": it holds a NUL byte\n"
            "zqwfmt: 1 of 3 values refused\n");
  // A NUL unit of a UTF-16 log, and one in a later block of a long log.
  const auto utf16 = Invoke({"API2_FORMAT1", "-"}, Utf16LittleEndian(u"a\0b\nc\n"s));
  EXPECT_EQ(utf16.out, Utf16LittleEndian(u"\n'c'\n"));
  EXPECT_EQ(utf16.status, zqwfmt::kSomeRefused);
  const auto late = Invoke({"API2_FORMAT1", "-"}, std::string(200'000, 'x') + "\nb\0c\nd\n"s);
  EXPECT_TRUE(late.out.ends_with("'\n\n'd'\n"));
  EXPECT_TRUE(late.err.starts_with("zqwfmt: line 2: API2_FORMAT1 cannot take")) << late.err;
}

// Values refused alike share the reason of their messages; each message
// still gives its own, however the refusals follow one another.
TEST(Zqwfmt, EachRefusalGivesItsOwnReasonAfterOthers) {
  const auto run = Invoke({"API_XX_XX", "-"}, "0A0\n0A0\n0A\n0A0\nXYZW\nGGGG\n0A0\n");
  const std::string takes =
      ": Status 2, ErrorCode -3 (input length not accepted): it takes 4 "
      "characters, not ";
  const std::string unreadable = ": Status 2, ErrorCode -4 (input field not readable)\n";
  EXPECT_EQ(run.err, "zqwfmt: line 1: API_XX_XX refused \"0A0\"" + takes + "3\n" +
                         "zqwfmt: line 2: API_XX_XX refused \"0A0\"" + takes + "3\n" +
                         "zqwfmt: line 3: API_XX_XX refused \"0A\"" + takes + "2\n" +
                         "zqwfmt: line 4: API_XX_XX refused \"0A0\"" + takes + "3\n" +
                         "zqwfmt: line 5: API_XX_XX refused \"XYZW\"" + unreadable +
                         "zqwfmt: line 6: API_XX_XX refused \"GGGG\"" + unreadable +
                         "zqwfmt: line 7: API_XX_XX refused \"0A0\"" + takes + "3\n" +
                         "zqwfmt: 7 of 7 values refused\n");
}

TEST(Zqwfmt, RefusedInputsAreShownEscapedSoThatNoByteReachesTheTerminalRaw) {
  const struct {
    std::string input;
    std::string shown;
    int length;
  } cases[] = {
      {"01\r02\r\n", R"("01\r02")", 5},    // a CR would hide the start of the message
      {"\x1B[31m0", R"("\x1B[31m0")", 6},  // an escape sequence would recolour the terminal
      {"0\xEF\xBB\xBF"
       "0E1",
       R"("0\xEF\xBB\xBF0E1")", 7},  // a byte-order mark is invisible
      {"\t\"\\\x7F\xC3\xA9", R"("\t\"\\\x7F\xC3\xA9")", 6},
      {"\x01\x1F ~~", R"("\x01\x1F ~~")", 5},
  };
  for (const auto& [input, shown, length] : cases) {
    // On standard input, whose bytes reach the plug-in as they are on every build.
    const auto run = Invoke({"API_MIN_SEC_2OCTETS", "-"}, input);
    EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
    EXPECT_EQ(run.err, "zqwfmt: line 1: API_MIN_SEC_2OCTETS refused " + shown +
                           ": Status 2, ErrorCode -3 (input length not accepted): it takes 4 "
                           "characters, not " +
                           std::to_string(length) +
                           "\n"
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
                         "accepted): it takes 4 characters, not 10485760\n"
                         "zqwfmt: 1 of 3 values refused\n");
  // At the limit the input is shown whole.
  const std::string limit(64, 'x');
  EXPECT_EQ(Invoke({"API_XX_XX", limit}).err.find("..."), std::string::npos);
}

// Standard input that fails the test if it is read at all.
class NeverRead : public std::streambuf {
 protected:
  // The buffer has no get area, so the first attempt to read lands here. Returning end of file
  // after the failure is recorded lets the run finish instead of asking again and again.
  int_type underflow() override {
    ADD_FAILURE() << "standard input was read";
    return traits_type::eof();
  }
};

// An identifier is looked up before any input is touched: the rows with "-" would trip NeverRead,
// and the row with no-such.log would complain about the file instead.
TEST(Zqwfmt, AnUnknownFunctionIsAUsageErrorThatNamesTheNearestIdentifiers) {
  const std::string listHint = "zqwfmt --list gives them all\n";
  // The message is what stands between "unknown function " and the hint about --list. The
  // suggestions cover a different case, a missing or mistaken character (the digit 0 for the
  // letter O) and a name cut short, where API_TEMPS brings up both of its continuations.
  // NO_SUCH_ID and the empty name resemble nothing, so the hint stands alone.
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
    // A fresh buffer and fresh streams for each row, so that the exact comparisons below see the
    // text of one run.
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
       "--separator takes one character other than a double quote, CR or LF, or one of tab (or "
       "\\t), comma, semicolon, pipe, space"},
      {{"--column", "2", "--separator=\"", "API2_FORMAT1", "-"},
       "--separator takes one character other than a double quote, CR or LF, or one of tab (or "
       "\\t), comma, semicolon, pipe, space"},
      {{"--quiet=yes", "API2_FORMAT1", "-"}, "unknown option --quiet=yes"},
      {{"-j", "x", "API2_FORMAT1", "-"},
       "--jobs takes a number of threads up to 64 (0: every core), not x"},
      {{"--jobs=65", "API2_FORMAT1", "-"},
       "--jobs takes a number of threads up to 64 (0: every core), not 65"},
      {{"-j-1", "API2_FORMAT1", "-"},
       "--jobs takes a number of threads up to 64 (0: every core), not -1"},
  };
  for (const auto& [args, problem] : cases) {
    const auto run = Invoke(args, "never read\n");
    EXPECT_EQ(run.status, zqwfmt::kCannotRun) << problem;
    EXPECT_EQ(run.out, "") << problem;
    EXPECT_TRUE(run.err.starts_with("zqwfmt: " + problem + "\nusage: zqwfmt ")) << run.err;
    EXPECT_EQ(std::ranges::count(run.err, '\n'), 2) << run.err;
  }
}

// --help wins over the unknown options placed after it and over a --list before it. It counts as a
// success, so the text goes to standard output and standard error stays empty.
TEST(Zqwfmt, HelpGoesToStandardOutputWhateverFollows) {
  // The first row spells out its type because the loop deduces the type of the list from it; the
  // braced rows after it are converted to that type.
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
  // A staged copy, so that the path given to --library is another one than that of the plug-in
  // beside the executable.
  const StagedPlugin staged;
  const std::string copy = (staged.directory() / host::LibraryFileName()).string();
  const std::string withValue = "--library=" + copy;
  // The value is accepted both as an argument of its own and after "=". Both strings are named
  // above because the arguments are views of them.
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

// The tool's version and the plug-in's are printed on separate lines, and the second ends with the
// path of the file that was loaded, here the one beside the executable since no --library is
// given.
TEST(Zqwfmt, VersionNamesTheToolAndTheLoadedPlugin) {
  const auto run = Invoke({"--version"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
#if defined(_WIN32)
  // A version resource has four numbers, so the same release ends in one more ".0" on Windows.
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
  // The pieces are copied in, but writtenOut is kept by reference: it must outlive this object,
  // and must be the live string that the output updates, or the notes would show an old state.
  SlowWriter(std::vector<std::string> pieces, const std::string& writtenOut)
      : pieces_(std::move(pieces)), writtenOut_(writtenOut) {}

  // What had been written out when each piece after the first was asked for.
  const std::vector<std::string>& seenBeforePieces() const { return seen_; }

 protected:
  // Called when the reader has used up the current piece, which is the moment a real reader would
  // start to wait. The first piece is handed out without a note, and so is the end of input. A
  // piece must hold at least one byte, since its first is returned as the next character.
  int_type underflow() override {
    if (next_ == pieces_.size()) return traits_type::eof();
    if (next_ > 0) seen_.push_back(writtenOut_);
    std::string& piece = pieces_[next_++];
    // The piece itself serves as the get area, with no copy made, so pieces_ must not change once
    // reading has begun.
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
  // Returns a reference to the member, so that a SlowWriter built from it sees each later flush.
  const std::string& writtenOut() const { return writtenOut_; }

 protected:
  // Reached when the stream is flushed. It takes the whole text so far and not just the new part,
  // so writtenOut() grows from flush to flush: "10.11\n", later "10.11\n12.13\n14.15\n".
  int sync() override {
    writtenOut_ = str();
    return 0;
  }

 private:
  std::string writtenOut_;
};

TEST(Zqwfmt, EachOutputIsWrittenOutBeforeWaitingForMoreInput) {
  // On the reading thread alone, and with threads that convert blocks.
  for (const std::string_view jobs : {"1", "3"}) {
    HeldOutput held;
    SlowWriter writer({"0A0B\n", "0C", "0D\r\n0E0F\n0102", "\n"}, held.writtenOut());
    std::istream in(&writer);
    std::ostream out(&held);
    std::ostringstream err;
    const std::vector<std::string_view> args{"-j", jobs, "API_XX_XX", "-"};
    EXPECT_EQ(RunZqwfmt(args, in, out, err), zqwfmt::kAllConverted) << err.str();
    EXPECT_EQ(held.writtenOut(), "10.11\n12.13\n14.15\n01.02\n");
    // A piece that ends inside a line leaves nothing new to write out.
    EXPECT_EQ(writer.seenBeforePieces(),
              (std::vector<std::string>{"10.11\n", "10.11\n", "10.11\n12.13\n14.15\n"}))
        << "-j " << jobs;
  }
}

TEST(Zqwfmt, ByteOrderMarksOfUtf8AndUtf16LogsAreRecognisedAndKept) {
  const std::string refusedUtf8Line2 =
      "zqwfmt: line 2: API_MIN_SEC_2OCTETS refused \"0F\": Status 2, ErrorCode -3 (input length "
      "not accepted): it takes 4 characters, not 2\n"
      "zqwfmt: 1 of 2 values refused\n";
  const std::string refusedWithoutMark =
      "zqwfmt: line 1: API_MIN_SEC_2OCTETS refused \"\\xFF0E10\": Status 2, ErrorCode -3 (input "
      "length not accepted): it takes 4 characters, not 5\n"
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

std::string Utf8WithMark(std::u8string_view text) {
  // A u8 literal is made of char8_t, which does not convert to std::string by itself, so its bytes
  // are copied one by one through the iterators.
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
  // A character replaced by "?" on its way into the code page is not a refusal: both lines count
  // as converted.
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
                           "length not accepted): it takes 4 characters, not 3\n"
                           "zqwfmt: column 2 (API_XX_XX): 1 of 3 values refused\n");
  }
}

// Both files begin with "value", which the function would refuse for its length; an empty standard
// error shows that neither header was handed to it. The second header keeps its CRLF.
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
  // One output, one encoding: the UTF-8 mark of a later log is not repeated
  // inside it.
  EXPECT_EQ(run.out, "60:00\n\n01:00\n1092:15\n00:01\n");
  EXPECT_EQ(run.err, "zqwfmt: " + first +
                         ": line 2: API_MIN_SEC_2OCTETS refused \"0E1\": Status 2, ErrorCode -3 "
                         "(input length not accepted): it takes 4 characters, not 3\n"
                         "zqwfmt: 1 of 5 values refused\n");
}

// The readable file comes first, and still nothing is converted: the files have to be checked
// before the first output, or part of a result would be left behind by a run that fails. A folder
// gets a reason of its own.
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
  const std::string lengthRefused =
      ": Status 2, ErrorCode -3 (input length not accepted): it takes 4 characters, not ";
  EXPECT_EQ(run.err, at + "1: API_XX_XX refused \"value\"" + lengthRefused + "5\n" + at +
                         "5: API_XX_XX refused \"\"" + lengthRefused + "0\n" + at +
                         "6: no column 2 (the line has 1)\n" + at +
                         "7: no column 2 (the line has 1)\n" + at +
                         "8: a quoted field up to column 2 is not closed\n" + at +
                         "9: a quoted field up to column 2 is not closed\n" + at +
                         "10: API_XX_XX refused \"0A0\"" + lengthRefused + "3\n" +
                         "zqwfmt: column 2 (API_XX_XX): 7 of 11 values refused\n");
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
       "zqwfmt: column 5 (API_XX_XX): 1 of 1 value refused\n"},
      {"0E10,\"x\n", "60:00,\"x\n",
       "zqwfmt: line 1: a quoted field up to column 3 is not closed\n"
       "zqwfmt: line 1: a quoted field up to column 5 is not closed\n"
       "zqwfmt: column 3 (API_XX_XX): 1 of 1 value refused\n"
       "zqwfmt: column 5 (API_XX_XX): 1 of 1 value refused\n"},
      {"0E1,,0A0,,0C0D\n", "0E1,,0A0,,12.13\n",
       "zqwfmt: line 1: API_MIN_SEC_2OCTETS refused \"0E1\": Status 2, ErrorCode -3 (input length "
       "not accepted): it takes 4 characters, not 3\n"
       "zqwfmt: line 1: API_XX_XX refused \"0A0\": Status 2, ErrorCode -3 (input length not "
       "accepted): it takes 4 characters, not 3\n"
       "zqwfmt: column 1 (API_MIN_SEC_2OCTETS): 1 of 1 value refused\n"
       "zqwfmt: column 3 (API_XX_XX): 1 of 1 value refused\n"},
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
  // The apostrophes that API2_FORMAT1 adds make the cases: with ' as the separator, the output 'a'
  // would read as several fields unless it is quoted. A field that was quoted already keeps one
  // pair of quotes.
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
    // The row with a blank as separator has a line of one field, so it asks for column 1; the
    // other rows ask for column 2.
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
  // One less than the length, because the leading CR takes up no place on the screen: the 22
  // characters of the first progress line cover 21 places.
  erased.append(drawn.size() - 1, ' ');
  erased += '\r';
  return erased;
}

// Progress needs three things at once: standard error on a terminal, no --quiet, and a known size
// for every log. Each row with shown set to false lacks one of them.
TEST_F(ZqwfmtLogFiles, ProgressIsShownOnlyOnATerminalForFilesOfKnownSize) {
  const auto log = Write("values.log", "0E10\n003C\n");
  const zqwfmt::StandardStreams terminal{.errorIsTerminal = true, .inputSize = std::nullopt};
  // The size is that of the text used as standard input below: two lines of five bytes, newline
  // included.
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
    // The outputs must be the same with progress and without it, since progress goes to standard
    // error.
    EXPECT_EQ(out.str(), expected);
    if (!shown) {
      EXPECT_EQ(err.str(), "") << args[0];
      continue;
    }
    // Drawn at the start, then erased.
    EXPECT_TRUE(err.str().starts_with(kFirstProgress)) << err.str();
    // The text must end with the erasing sequence, so that the terminal is left with a blank line
    // and the cursor at its start.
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
                           "(input length not accepted): it takes 4 characters, not 3\n"
                           "zqwfmt: 1 of 1 value refused\n");
}

// Standard error that keeps each write apart, as the system sees them.
class WritesKeptApart : public std::streambuf {
 public:
  const std::vector<std::string>& writes() const { return writes_; }

 protected:
  // No put area is set up, so a character written singly comes here and joins the same pending
  // text as the longer pieces that xsputn receives.
  int_type overflow(int_type byte) override {
    pending_ += traits_type::to_char_type(byte);
    return byte;
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    pending_.append(bytes, static_cast<std::size_t>(count));
    return count;
  }
  // One flush with something pending counts as one write; a flush with nothing new is left out, as
  // it would put nothing into a pipe.
  int sync() override {
    if (!pending_.empty()) writes_.push_back(std::move(pending_));
    // A string that has been moved from holds an unspecified value, so it is emptied before the
    // next write is gathered.
    pending_.clear();
    return 0;
  }

 private:
  std::string pending_;
  std::vector<std::string> writes_;
};

TEST_F(ZqwfmtLogFiles, MessagesAreWrittenInWholeLinesThatAPipeKeepsWhole) {
  // Many refusals, and a message made long by a long file name.
  std::string log = "0A0B\n";
  for (int i = 0; i < 5000; ++i) log += "0A0\n";
  const std::string longName = std::string(3000, 'x') + ".log";
  const struct {
    std::vector<std::string_view> args;
    std::size_t lines;
  } cases[] = {
      {{"--max-errors", "0", "API_XX_XX", "-"}, 5001},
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
  // Returning end of file from overflow is how a buffer reports that a byte could not be written;
  // the output stream then goes into its bad state.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Throws instead of returning end of file, which would look like an ordinary end of the input.
  // The input stream catches the exception and sets its bad bit, and that bit is what tells the
  // two apart.
  int_type underflow() override { throw std::runtime_error("device failure"); }
};

// Three runs: an output that cannot be written, an input that fails at once, and one that fails
// after a line. Each must end with kCannotRun and a message of its own kind.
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
  // The three runs share this stream, so it is emptied between them; otherwise the exact
  // comparisons would see the earlier messages too.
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
      // The first call offers "a\n" and returns its first byte without consuming it, as underflow
      // must; the second call, made once both bytes are used up, fails.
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
    // The line read before the failure is in the output although the status reports a failed run.
    EXPECT_EQ(out.str(), "'a'\n");
    EXPECT_EQ(err.str(), "zqwfmt: cannot read standard input\n");
  }
}

// ---- Separators by name ----------------------------------------------------

TEST(Zqwfmt, SeparatorsMayBeNamedAsAShellCannotTypeThem) {
  const struct {
    std::string_view given;
    char separator;
  } cases[] = {
      {"tab", '\t'}, {"\\t", '\t'},  {"comma", ','}, {"semicolon", ';'},
      {"pipe", '|'}, {"space", ' '}, {";", ';'},     {"t", 't'},  // a letter is itself
  };
  for (const auto& [given, separator] : cases) {
    const std::string sep(1, separator);
    const auto run = Invoke({"-s", given, "-c", "2", "API_XX_XX", "-"},
                            "1" + sep + "0A0B" + sep + "x\n2,0C0D\n");
    EXPECT_EQ(run.out,
              "1" + sep + "10.11" + sep + (separator == ',' ? "x\n2,12.13\n" : "x\n2,0C0D\n"))
        << given;
    // The second line has no field 2 but with a comma.
    EXPECT_EQ(run.status, separator == ',' ? zqwfmt::kAllConverted : zqwfmt::kSomeRefused)
        << given << ": " << run.err;
  }
  for (const std::string_view wrong : {"TAB", "tabs", "\\n", "\"", ",,"}) {
    const auto run = Invoke({"-s", wrong, "-c", "2", "API_XX_XX", "-"}, "1,0A0B\n");
    EXPECT_EQ(run.status, zqwfmt::kCannotRun) << wrong;
    EXPECT_TRUE(run.err.starts_with("zqwfmt: --separator takes one character")) << run.err;
  }
}

// ---- Floods of messages ----------------------------------------------------

// `count` lines of `line`, handed out a block at a time without ever being
// held whole, and how many bytes were taken.
class RepeatedLines : public std::streambuf {
 public:
  RepeatedLines(std::string_view line, std::uint64_t count) : remaining_(count) {
    const std::size_t perBlock = std::max<std::size_t>(1, 64 * 1024 / line.size());
    for (std::size_t i = 0; i < perBlock; ++i) block_.append(line);
    linesPerBlock_ = perBlock;
    lineSize_ = line.size();
  }

  std::uint64_t bytesTaken() const { return taken_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (remaining_ == 0) return traits_type::eof();
    const std::uint64_t lines = std::min<std::uint64_t>(remaining_, linesPerBlock_);
    remaining_ -= lines;
    const std::size_t size = static_cast<std::size_t>(lines) * lineSize_;
    taken_ += size;
    setg(block_.data(), block_.data(), block_.data() + size);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  std::string block_;
  std::size_t linesPerBlock_ = 0;
  std::size_t lineSize_ = 0;
  std::uint64_t remaining_;
  std::uint64_t taken_ = 0;
};

struct Flood {
  int status;
  std::string out;
  std::vector<std::string> messages;
  std::uint64_t bytesTaken;
};

Flood RunOverRepeatedLines(const std::vector<std::string_view>& args, std::string_view line,
                           std::uint64_t count) {
  RepeatedLines lines(line, count);
  std::istream in(&lines);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunZqwfmt(args, in, out, err);
  std::vector<std::string> messages;
  std::istringstream messageLines(err.str());
  for (std::string message; std::getline(messageLines, message);) messages.push_back(message);
  return {status, out.str(), messages, lines.bytesTaken()};
}

TEST(Zqwfmt, AWrongColumnStopsEarlyAndSaysWhatTheLinesLookLike) {
  // -c 9 on a log of 6 columns, 300,000 lines.
  const std::string_view line = "2026-01-01,12:00,ecu,7,ok,0A0B\n";
  const auto run = RunOverRepeatedLines({"-c", "9", "API_XX_XX", "-"}, line, 300'000);
  EXPECT_EQ(run.status, zqwfmt::kCannotRun);
  // The lines before the stop are written, whole, and nothing after them.
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected.append(line);
  EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes written";
  EXPECT_LT(run.bytesTaken, 300'000u * line.size() / 10);
  // 100 messages, the one that says the rest is held back, and the stop.
  ASSERT_EQ(run.messages.size(), 102u);
  EXPECT_EQ(run.messages.front(), "zqwfmt: line 1: no column 9 (the line has 6)");
  EXPECT_EQ(run.messages[100],
            "zqwfmt: further refused values are not shown (--max-errors 100; 0 shows all); the "
            "counts follow at the end");
  EXPECT_EQ(run.messages.back(),
            "zqwfmt: stopped: the first 1000 values of column 9 that are not empty were all "
            "refused: the column, the separator or the function is likely wrong. API_XX_XX takes "
            "4 hexadecimal digits (2 bytes); the first line is \"2026-01-01,12:00,ecu,7,ok,0A0B\", "
            "6 fields separated by \",\"");
}

TEST(Zqwfmt, AWrongFunctionStopsEarlyAndSaysWhatItTakes) {
  // API_CD_XXXX takes 8 digits; the log has 10 million values of 4.
  const auto run = RunOverRepeatedLines({"API_CD_XXXX", "-"}, "0A0B\n", 10'000'000);
  EXPECT_EQ(run.status, zqwfmt::kCannotRun);
  EXPECT_EQ(std::ranges::count(run.out, '\n'), 1000);  // empty lines, one per refused value
  EXPECT_LT(run.bytesTaken, 1024u * 1024u);
  ASSERT_EQ(run.messages.size(), 102u);
  EXPECT_EQ(run.messages.front(),
            "zqwfmt: line 1: API_CD_XXXX refused \"0A0B\": Status 2, ErrorCode -3 (input length "
            "not accepted): it takes 8 characters, not 4");
  EXPECT_EQ(run.messages.back(),
            "zqwfmt: stopped: the first 1000 values that are not empty were all refused: the "
            "function is likely wrong. API_CD_XXXX takes 8 hexadecimal digits (4 bytes); the "
            "first line is \"0A0B\"");
}

TEST(Zqwfmt, OnlyAColumnWhoseEveryFirstValueIsRefusedStopsTheRun) {
  const struct {
    std::vector<std::string_view> args;
    std::string log;
    int status;
  } cases[] = {
      // One value converted among the first thousand: bad data, not a wrong function.
      {{"API_XX_XX", "-"}, "0A0B\n" + Repeated("0A0\n", 2000), zqwfmt::kSomeRefused},
      {{"API_XX_XX", "-"},
       Repeated("0A0\n", 999) + "0A0B\n" + Repeated("0A0\n", 2000),
       zqwfmt::kSomeRefused},
      // Empty values are not judged: 2000 of them, then one that converts.
      {{"API_XX_XX", "-"}, Repeated("\n", 2000) + "0A0B\n", zqwfmt::kSomeRefused},
      {{"API_XX_XX", "-"}, Repeated("0A0\n", 1000), zqwfmt::kCannotRun},
      // A column that converts does not save another that never does.
      {{"-c", "1=API_XX_XX", "-c", "2=API_CD_XXXX", "-"},
       Repeated("0A0B,0A0B\n", 1000),
       zqwfmt::kCannotRun},
  };
  for (const auto& [args, log, status] : cases) {
    const auto run = Invoke(args, log);
    EXPECT_EQ(run.status, status) << run.err.substr(run.err.rfind("zqwfmt:"));
  }
}

TEST(Zqwfmt, MaxErrorsBoundsTheMessagesNotTheCounts) {
  const std::string log = "0A0B\n" + Repeated("0A0\n", 300);
  const struct {
    std::vector<std::string_view> args;
    std::size_t refusalsShown;
  } cases[] = {
      {{"API_XX_XX", "-"}, 100},
      {{"--max-errors", "5", "API_XX_XX", "-"}, 5},
      {{"--max-errors=300", "API_XX_XX", "-"}, 300},
      {{"--max-errors", "0", "API_XX_XX", "-"}, 300},
  };
  for (const auto& [args, refusalsShown] : cases) {
    const auto run = Invoke(args, log);
    EXPECT_EQ(run.status, zqwfmt::kSomeRefused);
    EXPECT_EQ(run.out, "10.11\n" + Repeated("\n", 300));
    const auto refusals = static_cast<std::size_t>(std::ranges::count(run.err, '\n') - 1 -
                                                   (refusalsShown < 300 ? 1 : 0));
    EXPECT_EQ(refusals, refusalsShown) << args[1];
    EXPECT_EQ(run.err.find("further refused values") != std::string::npos, refusalsShown < 300);
    EXPECT_TRUE(run.err.ends_with("zqwfmt: 300 of 301 values refused\n")) << run.err;
  }
  EXPECT_EQ(Invoke({"--max-errors", "-1", "API_XX_XX", "-"}).status, zqwfmt::kCannotRun);
}

// ---- One encoding per output -----------------------------------------------

// zqwfmt run on a copy of the plug-in with `ini` beside it.
class ZqwfmtBesideAnIni : public ZqwfmtLogFiles {
 protected:
  Outcome InvokeWith(std::string_view ini, std::vector<std::string_view> args,
                     const std::string& standardInput = "") {
    host::WriteIniBeside(directory_, ini);
    args.insert(args.begin(), {"--library", libraryPath_});
    return Invoke(args, standardInput);
  }

 private:
  // Each run loads it afresh, and reads the INI of the moment.
  const std::string libraryPath_ = host::StageLibraryCopy(directory_).string();
};

std::string Utf16WithoutMark(std::u16string_view text) {
  return Utf16LittleEndian(text).substr(2);
}

TEST_F(ZqwfmtBesideAnIni, LabelsOfAUtf16IniAreWrittenInTheEncodingOfEachOutput) {
  // The plug-in hands the label out in Windows-1252: E9 and 80.
  const std::string utf16Ini =
      Utf16LittleEndian(u"[CONFIGURATION]\r\nDate.ErrorLabel=Date invalid\u00E9e \u20AC\r\n");
  const auto utf8Log = Write("utf8.log", "320C0F\n050312\n");
  const auto utf16Log = Write("utf16.log", Utf16LittleEndian(u"320C0F\n050312\n"));
  const auto utf8Run =
      InvokeWith(utf16Ini, {"API_DATE_from_JJMMAA_UNM", "--input", utf8Log, "-i", utf8Log});
  EXPECT_EQ(utf8Run.status, zqwfmt::kAllConverted) << utf8Run.err;
  const std::u8string utf8Out = u8"Date invalid\u00E9e \u20AC\n05 / 03 / 2018\n";
  EXPECT_EQ(utf8Run.out, Repeated(std::string(utf8Out.begin(), utf8Out.end()), 2));
  const auto utf16Run = InvokeWith(utf16Ini, {"API_DATE_from_JJMMAA_UNM", "--input", utf16Log});
  EXPECT_EQ(utf16Run.out, Utf16LittleEndian(u"Date invalid\u00E9e \u20AC\n05 / 03 / 2018\n"));
  // What echoes the input is in the input's encoding already: not decoded twice.
  const auto quoted = InvokeWith(utf16Ini, {"API2_FORMAT1", "-"}, "\xC3\xA9\n");
  EXPECT_EQ(quoted.out, "'\xC3\xA9'\n");
}

TEST_F(ZqwfmtBesideAnIni, OnlyTheUtf16LittleEndianMarkMakesTheIniUnicodeForZqwfmt) {
  // Bytes that are Windows-1252 read as a UTF-16 INI, and bytes of an INI
  // that the plug-in hands out as they are.
  const std::u8string label = u8"Date invalid\u00E9e";
  const std::string utf8Label(label.begin(), label.end());
  const struct {
    std::string ini;
    std::string utf8Out;  // of a UTF-8 log
    std::string utf16Out;
  } cases[] = {
      // A UTF-8 file: its bytes, which a UTF-16 output decodes as UTF-8.
      {"[CONFIGURATION]\nDate.ErrorLabel=" + utf8Label + "\n", utf8Label + "\n",
       Utf16LittleEndian(u"Date invalid\u00E9e\n")},
      // An ANSI file: Windows-1252 bytes, which are not UTF-8.
      {"[CONFIGURATION]\nDate.ErrorLabel=Date invalid\xE9"
       "e\n",
       "Date invalid\xE9"
       "e\n",
       Utf16LittleEndian(u"Date invalid\u00E9e\n")},
  };
  const auto utf16Log = Write("utf16.log", Utf16LittleEndian(u"320C0F\n"));
  for (const auto& [ini, utf8Out, utf16Out] : cases) {
    EXPECT_EQ(InvokeWith(ini, {"API_DATE_from_JJMMAA_UNM", "-"}, "320C0F\n").out, utf8Out) << ini;
    EXPECT_EQ(InvokeWith(ini, {"API_DATE_from_JJMMAA_UNM", "-i", utf16Log}).out, utf16Out) << ini;
  }
}

TEST_F(ZqwfmtLogFiles, LogsOfDifferentEncodingsStopTheRunBeforeAnythingIsWritten) {
  const auto utf8 = Write("utf8.log", "0A0B\n");
  const auto marked = Write("marked.log",
                            "\xEF\xBB\xBF"
                            "0C0D\n");
  const auto empty = Write("empty.log", "");
  const auto little = Write("little.log", Utf16LittleEndian(u"0A0B\n"));
  const auto big = Write("big.log",
                         "\xFE\xFF\0"
                         "0\0A\0"
                         "0\0B\0\n"s);
  const struct {
    std::vector<std::string_view> logs;
    std::string out;  // empty: refused
  } cases[] = {
      {{utf8, marked}, "10.11\n12.13\n"},  // UTF-8 with and without its mark
      {{marked, utf8},
       "\xEF\xBB\xBF"
       "12.13\n10.11\n"},
      {{empty, little, little}, Utf16LittleEndian(u"10.11\n") + Utf16WithoutMark(u"10.11\n")},
      {{utf8, little}, ""},
      {{little, big}, ""},
      {{big, empty, marked}, ""},
  };
  for (const auto& [logs, out] : cases) {
    std::vector<std::string_view> args = {"API_XX_XX"};
    for (const std::string_view log : logs) args.insert(args.end(), {"-i", log});
    const auto run = Invoke(args);
    EXPECT_TRUE(run.out == out) << testing::PrintToString(run.out);
    if (out.empty()) {
      EXPECT_EQ(run.status, zqwfmt::kCannotRun);
      EXPECT_TRUE(std::regex_search(run.err, std::regex("^zqwfmt: [^\n]+ is (UTF-16 [BL]E|UTF-8 "
                                                        "\\(or bytes\\)) but [^\n]+ is [^\n]+: "
                                                        "one output takes one encoding")))
          << run.err;
    } else {
      EXPECT_EQ(run.status, zqwfmt::kAllConverted) << run.err;
    }
  }
}

// ---- Messages cut at their length ------------------------------------------

TEST(Zqwfmt, AMessageIsCutAt1024BytesAfterItsLastWholeCharacter) {
  // "zqwfmt: cannot open PATH: <reason>": the path sets the length.
  const std::string prefix = "zqwfmt: cannot open ";
  const std::string suffix = ": " + std::generic_category().message(ENOENT);
  const auto pathOfLength = [](std::size_t length, std::string_view last) {
    std::string path = "missing";
    while (path.size() + 2 + last.size() <= length) path += "/d";
    path.append(length - path.size() - last.size(), 'x');
    return path + std::string(last);
  };
  const struct {
    std::size_t pathLength;
    std::string_view last;
    bool cut;
    std::size_t kept;  // bytes before "..." when cut
  } cases[] = {
      {1023 - prefix.size() - suffix.size(), "", false, 0},  // 1023 bytes and its newline
      {1024 - prefix.size() - suffix.size(), "", true, 1020},
      {1100, "\xC3\xA9", true, 1020},  // far longer: cut at the same place
      // A two-byte character across the cut is left out whole.
      {1021 - prefix.size(), "\xC3\xA9", true, 1019},
  };
  for (const auto& [pathLength, last, cut, kept] : cases) {
    const std::string path = pathOfLength(pathLength, last);
    const std::string whole = prefix + path + suffix + "\n";
    const auto run = Invoke({"--input", path, "API_XX_XX"});
    EXPECT_EQ(run.status, zqwfmt::kCannotRun);
    if (!cut) {
      EXPECT_EQ(run.err, whole);
      continue;
    }
    EXPECT_EQ(run.err, whole.substr(0, kept) + "...\n") << pathLength;
    EXPECT_LE(run.err.size(), 1024u);
  }
}

// ---- A line too long to hold -----------------------------------------------

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// `first`, then `bytes` bytes of one line, then `rest`, without holding the
// line anywhere.
class HugeLineThen : public std::streambuf {
 public:
  HugeLineThen(std::string first, std::uint64_t bytes, std::string rest)
      : first_(std::move(first)),
        remaining_(bytes),
        block_(64 * 1024, '7'),
        rest_(std::move(rest)) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!firstGiven_ && !first_.empty()) {
      firstGiven_ = true;
      setg(first_.data(), first_.data(), first_.data() + first_.size());
    } else if (remaining_ != 0) {
      const auto size =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, block_.size()));
      remaining_ -= size;
      setg(block_.data(), block_.data(), block_.data() + size);
    } else if (!restGiven_) {
      restGiven_ = true;
      setg(rest_.data(), rest_.data(), rest_.data() + rest_.size());
    } else {
      return traits_type::eof();
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string first_;
  bool firstGiven_ = false;
  std::uint64_t remaining_;
  std::string block_;
  std::string rest_;
  bool restGiven_ = false;
};

// The address space this process maps now.
std::uint64_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

constexpr int kLimitNotHeld = 20;

// Under an address-space limit 256 MiB above what the process maps, a line of
// 1 GiB cannot be held; zqwfmt refuses it as a value and goes on.
int ConvertAHugeLineUnderAMemoryLimit() {
  const rlimit limit{static_cast<rlim_t>(MappedBytes() + 256 * 1024 * 1024), RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 10;
  // An emulator (qemu's user mode) maps the guest's memory ahead and holds
  // no guest to the limit: where 512 MiB can still be had, nothing here can
  // run out.
  // A call of the allocation function itself, which no compiler may leave out.
  if (void* room = ::operator new (std::size_t{512} << 20, std::nothrow); room != nullptr) {
    ::operator delete(room);
    return kLimitNotHeld;
  }
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 30;
  const struct {
    std::vector<std::string_view> args;
    std::string first, rest;
    std::string out, err;
  } cases[] = {
      {{"API_XX_XX", "-"}, "", "\n0A0B\n0C0D", "\n10.11\n12.13\n", "zqwfmt: line 1: "},
      {{"-c", "2", "API_XX_XX", "-"},
       "",
       "\r\n1,0A0B\r\n2,0C0D",
       "\r\n1,10.11\r\n2,12.13\n",
       "zqwfmt: line 1: "},
      // After a converted value, where threads convert the lines.
      {{"-j", "2", "API_XX_XX", "-"}, "0A0B\n", "\n0C0D", "10.11\n\n12.13\n", "zqwfmt: line 2: "},
  };
  for (const auto& [args, first, rest, outputs, place] : cases) {
    HugeLineThen source(first, kHuge, rest);
    std::istream in(&source);
    std::ostringstream out;
    std::ostringstream err;
    if (RunZqwfmt(args, in, out, err) != zqwfmt::kSomeRefused) return 1;
    if (out.str() != outputs) return 2;
    const bool column = args.front() == "-c";
    const std::string expected =
        place + "the line (1073741824 bytes) is too long to hold in memory: not converted\n" +
        std::string(column ? "zqwfmt: column 2 (API_XX_XX): " : "zqwfmt: ") +
        "1 of 3 values refused\n";
    if (err.str() != expected) {
      std::fputs(err.str().c_str(), stderr);
      return 3;
    }
  }
  return 0;
}

TEST(Zqwfmt, ALineTooLongToHoldInMemoryIsRefusedAndTheRunGoesOn) {
  const ChildEnd end = RunInChild(ConvertAHugeLineUnderAMemoryLimit, std::chrono::seconds(60));
  if (end.exited && end.exitCode == kLimitNotHeld) {
    GTEST_SKIP() << "this process is not held to an address-space limit (an emulator)";
  }
  EXPECT_TRUE(end.Succeeded()) << end;
}

#endif

}  // namespace
}  // namespace zqw::test
