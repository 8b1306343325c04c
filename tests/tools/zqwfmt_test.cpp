// zqwfmt run in-process with string streams against the built plug-in, which
// it finds beside the test executable as it finds it beside itself.

#include "zqwfmt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
  host::PluginLibrary library(BuiltLibraryPath());
  char** list = nullptr;
  std::int32_t count = 0;
  library.api().getFunctionIdList(&list, &count);
  std::string lines;
  for (std::int32_t i = 0; i < count; ++i) lines.append(list[i]).push_back('\n');
  library.api().freeArray(&list, count);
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
  // Everything after the identifier is an input, even what looks like an option.
  const auto run = Invoke(
      {"API2_FORMAT1", "0C0B0F", "", "a b", "x\ty\r", "\xC3\xA9\xFF", "--help", "-x", "a'b"});
  EXPECT_EQ(run.status, zqwfmt::kAllConverted);
  EXPECT_EQ(run.out, "'0C0B0F'\n''\n'a b'\n'x\ty\r'\n'\xC3\xA9\xFF'\n'--help'\n'-x'\n'a'b'\n");
  EXPECT_EQ(run.err, "");
}

TEST(Zqwfmt, StandardInputGivesOneInputPerLine) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\nb\n", "'a'\n'b'\n"},
      {"a\nb", "'a'\n'b'\n"},        // the last line needs no newline
      {"a\r\nb\r\n", "'a'\n'b'\n"},  // CRLF logs
      {"a\r\nb\r", "'a'\n'b'\n"},    // a CR ends a last line without newline too
      {"\n", "''\n"},                // one empty line, not two
      {"a\n\nb\n\n", "'a'\n''\n'b'\n''\n"},
      {"\r\n", "''\n"},
      {"a\rb\n", "'a\rb'\n"},  // only a CR before the newline is dropped
      {"a\r\r\n", "'a\r'\n"},
      {"", ""},
      {" x \t\n", "' x \t'\n"},
      {"-\n", "'-'\n"},
  };
  for (const auto& [in, out] : cases) {
    const auto run = Invoke({"API2_FORMAT1", "-"}, in);
    EXPECT_EQ(run.status, zqwfmt::kAllConverted) << '"' << in << '"';
    EXPECT_EQ(run.out, out) << '"' << in << '"';
    EXPECT_EQ(run.err, "") << '"' << in << '"';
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
  EXPECT_EQ(run.out, "'a'\n'd'\n");
  EXPECT_EQ(run.err, "zqwfmt: line 2: API2_FORMAT1: input not converted: it holds a NUL byte\n");
}

TEST(Zqwfmt, UnknownFunctionRefusesEveryInputWithItsCodes) {
  const auto arguments = Invoke({"api2_format1", "abc", ""});
  EXPECT_EQ(arguments.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(arguments.out, "");
  EXPECT_EQ(arguments.err,
            "zqwfmt: api2_format1 refused \"abc\": Status 1, ErrorCode 67 (unknown function)\n"
            "zqwfmt: api2_format1 refused \"\": Status 1, ErrorCode 67 (unknown function)\n");

  // "--" ends the options, so an identifier may begin with '-'.
  const auto lines = Invoke({"--", "-API2_FORMAT1", "-"}, "x\n\ny");
  EXPECT_EQ(lines.status, zqwfmt::kSomeRefused);
  EXPECT_EQ(lines.out, "");
  EXPECT_EQ(lines.err,
            "zqwfmt: line 1: -API2_FORMAT1 refused \"x\": Status 1, ErrorCode 67 (unknown "
            "function)\n"
            "zqwfmt: line 2: -API2_FORMAT1 refused \"\": Status 1, ErrorCode 67 (unknown "
            "function)\n"
            "zqwfmt: line 3: -API2_FORMAT1 refused \"y\": Status 1, ErrorCode 67 (unknown "
            "function)\n");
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
      {{"-l"}, "unknown option -l"},
      {{"API2_FORMAT1"}, "no input given for API2_FORMAT1 (give INPUT... or - for standard input)"},
      {{"--list", "API2_FORMAT1"}, "--list takes no function identifier or input"},
      {{"API2_FORMAT1", "a", "-"}, "- (standard input) must be the only input"},
      {{"API2_FORMAT1", "-", "-"}, "- (standard input) must be the only input"},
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
  for (const auto& args : {std::vector<std::string_view>{"--help"}, {"--list", "--help", "-x"}}) {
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

TEST(Zqwfmt, ALibraryThatCannotBeLoadedStopsBeforeAnyInput) {
  const StagedPlugin staged;
  const auto missing = (staged.directory() / "missing" / host::LibraryFileName()).string();
  const auto notALibrary = (staged.directory() / "not-a-library").string();
  std::ofstream(notALibrary) << "plain text\n";
  const std::string withValue = "--library=" + missing;
  for (const auto& args : {std::vector<std::string_view>{"--library", missing, "API2_FORMAT1", "v"},
                           {withValue, "--list"},
                           {"--library", notALibrary, "API2_FORMAT1", "-"}}) {
    const auto run = Invoke(args, "v\n");
    EXPECT_EQ(run.status, zqwfmt::kCannotRun) << args[1];
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("zqwfmt: cannot load ")) << run.err;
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
}

}  // namespace
}  // namespace zqw::test
