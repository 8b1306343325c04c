// The pieces of zqwfmt on their own: what the whole tool's runs show only
// through many lines, or not at all.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "csv_column.h"
#include "function_facts.h"
#include "line_reader.h"
#include "nearest_identifiers.h"
#include "output_text.h"
#include "plugin_library.h"
#include "progress_line.h"
#include "support/staged_plugin.h"
#include "utf16_text.h"

#if !defined(_WIN32)
#include "support/child_process_posix.h"
#endif

namespace zqw::test {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

// ---- The suggestions for a mistyped identifier -----------------------------

TEST(ZqwfmtNearestIdentifiers, MisspellingsGetTheIdentifiersMeant) {
  const std::vector<std::string> known = {"API2_FORMAT1",
                                          "API_CD_XXXX",
                                          "API_CODE_INJECTEUR",
                                          "API_DATE_from_JJMMAA_BCD",
                                          "API_DATE_from_JJMMAA_UNM",
                                          "API_MIN_SEC_2OCTETS",
                                          "API_XX_XX"};
  const struct {
    std::string_view given;
    std::vector<std::string_view> nearest;
  } cases[] = {
      {"api_xx_xx", {"API_XX_XX"}},          // case only: a whole beginning
      {"API_CODE", {"API_CODE_INJECTEUR"}},  // typed in part
      {"API_D", {"API_DATE_from_JJMMAA_BCD", "API_DATE_from_JJMMAA_UNM"}},  // 5 bytes: enough
      {"API_", {}},                        // 4 bytes begin them all, and 5 edits is too many
      {"APIXX_XX", {"API_XX_XX"}},         // a deletion
      {"api_xx_xy", {"API_XX_XX"}},        // a substitution, case aside
      {"API_XXX_XX", {"API_XX_XX"}},       // an insertion
      {"AP_IXX_XX", {"API_XX_XX"}},        // a transposition: two edits
      {"API_YY_YX", {"API_XX_XX"}},        // 3 edits of 9 bytes: one in three
      {"API_YY_YY", {}},                   // 4 edits of 9 bytes: too many, and no long beginning
      {"XYZW_FORMAT1", {"API2_FORMAT1"}},  // 4 edits of 12 bytes
      {"XYZWVFORMAT1", {}},                // 5 edits of 12 bytes
      {"API_CD_XXXX_WRONG_SUFFIX", {"API_CD_XXXX"}},  // the longest shared beginning
      {"", {}},
  };
  for (const auto& [given, nearest] : cases) {
    EXPECT_EQ(zqwfmt::NearestIdentifiers(given, known), nearest) << '"' << given << '"';
  }
}

// ---- The progress line, on a clock of the test's own -----------------------

zqwfmt::ProgressLine::Clock::time_point fakeNow;

zqwfmt::ProgressLine::Clock::time_point ReadFakeClock() {
  return fakeNow;
}

TEST(ZqwfmtProgressLine, RedrawsAtMostFourTimesASecondWithCountsShareAndRate) {
  using zqwfmt::ProgressLine;
  fakeNow = ProgressLine::Clock::time_point(1h);
  std::ostringstream terminal;
  ProgressLine progress(terminal, 4096, ReadFakeClock);
  const auto drawn = [&terminal] {
    std::string text = terminal.str();
    terminal.str("");
    return text;
  };
  // The values from `first` to `last`, a byte each.
  const auto update = [&progress](std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t values = first; values <= last; ++values) progress.Update(values, values);
  };
  progress.Update(0, 0);
  EXPECT_EQ(drawn(), "\rzqwfmt: 0 values, 0 %");  // at once, with no rate yet

  // A second later, the clock is not even read before the 1024th value.
  fakeNow += 1s;
  update(1, ProgressLine::kUpdatesPerClockRead - 1);
  EXPECT_EQ(drawn(), "");
  update(ProgressLine::kUpdatesPerClockRead, ProgressLine::kUpdatesPerClockRead);
  EXPECT_EQ(drawn(), "\rzqwfmt: 1024 values, 25 %, 1024 values/s");

  // 100 ms after a redraw is too soon, 300 ms is not.
  fakeNow += 100ms;
  update(1025, 2048);
  EXPECT_EQ(drawn(), "");
  fakeNow += 200ms;
  update(2049, 3072);
  EXPECT_EQ(drawn(), "\rzqwfmt: 3072 values, 75 %, 2363 values/s");

  // A shorter line covers what the longer one left (the rate lost two digits).
  fakeNow += 100s;
  update(3073, 4096);
  const std::string shorter = "zqwfmt: 4096 values, 100 %, 40 values/s";
  EXPECT_EQ(drawn(), "\r" + shorter + " ");

  // Erased with blanks over all it shows; a line already erased is left alone.
  progress.Clear();
  std::string erased = "\r";
  erased.append(shorter.size(), ' ').append("\r");
  EXPECT_EQ(drawn(), erased);
  progress.Clear();
  EXPECT_EQ(drawn(), "");
}

// ---- UTF-16 logs held as bytes ---------------------------------------------

TEST(ZqwfmtUtf16Text, EveryUnitComesBackAsItWent) {
  // Lone surrogates too: a UTF-16 log may hold any unit, and zqwfmt writes
  // back what it did not convert unit for unit.
  const std::u16string units = u"A\u007F\u0080\u07FF\u0800\u00E9\u20AC\uFFFD\uFFFF"s +
                               char16_t{0xD800} + char16_t{0xDBFF} + char16_t{0xDC00} +
                               char16_t{0xDFFF} + u"\U0001D11E";
  std::string held;
  for (const char16_t unit : units) zqwfmt::AppendUnitAsUtf8(held, unit);
  std::string bytes;
  zqwfmt::AppendAsUtf16(bytes, held, /*bigEndian=*/false);
  ASSERT_EQ(bytes.size(), units.size() * 2);
  for (std::size_t index = 0; index < units.size(); ++index) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * index]) |
                                            static_cast<unsigned char>(bytes[2 * index + 1]) << 8);
    EXPECT_EQ(unit, units[index]) << index;
  }
  std::string bigEndian;
  zqwfmt::AppendAsUtf16(bigEndian, "\xE2\x82\xAC", /*bigEndian=*/true);
  EXPECT_EQ(bigEndian, "\x20\xAC");
}

TEST(ZqwfmtUtf16Text, Utf8EdgesGiveOneByteOfTheCodePageEach) {
  const struct {
    std::string utf8;
    std::string windows1252;
    bool whole;  // IsUtf8
  } cases[] = {
      {"", "", true},
      {"A~", "A~", true},
      {"\xC3\xA9", "\xE9", true},              // two bytes
      {"\xE2\x82\xAC", "\x80", true},          // three: the euro sign
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF", true},  // the ends of the Latin-1 range
      {"\xF0\x9D\x84\x9E", "??", true},        // four: a surrogate pair, ? for each unit
      {"\xF4\x8F\xBF\xBF", "??", true},        // the last character
      {"\xF4\x90\x80\x80", "????", false},     // past it: each byte on its own
      {"\xC3", "?", false},                    // cut short at the end
      {"\xE2\x82", "??", false},
      {"\xC3"
       "A",
       "?A", false},                             // a lead byte without its continuation
      {"\x80\xBF", "??", false},                 // continuations alone
      {"\xF8\x88\x80\x80\x80", "?????", false},  // a five-byte lead
      {"\xFF", "?", false},
  };
  for (const auto& [utf8, windows1252, whole] : cases) {
    EXPECT_EQ(zqwfmt::Utf8ToWindows1252(utf8), windows1252) << testing::PrintToString(utf8);
    EXPECT_EQ(zqwfmt::IsUtf8(utf8), whole) << testing::PrintToString(utf8);
  }
  std::string decoded;
  zqwfmt::AppendWindows1252AsUtf8(decoded, "\x80\xBF\xE9\xFF");
  EXPECT_EQ(decoded, "\xE2\x82\xAC\xC2\xBF\xC3\xA9\xC3\xBF");
}

// ---- The output buffer -----------------------------------------------------

// Short pieces are copied by overlapping moves of fixed size, chosen by the
// length: each length up to well past the longest short one, appended at
// every offset that the growth of the buffer brings, comes out byte for byte.
TEST(ZqwfmtOutputText, EveryLengthOfPieceComesOutAsItWentIn) {
  std::string pattern;
  for (int i = 0; i < 64; ++i) pattern += static_cast<char>('!' + i);
  zqwfmt::OutputText text;
  std::string expected;
  for (int round = 0; round < 20; ++round) {
    for (std::size_t length = 0; length <= 40; ++length) {
      const std::string_view piece = std::string_view(pattern).substr(length % 7, length);
      text.Append(piece);
      expected += piece;
      text.Append('|');
      expected += '|';
    }
  }
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text.view() == expected);
}

// A NUL-terminated text longer than the room left makes the buffer grow and
// keeps what was there; Truncate and Clear drop only what follows.
TEST(ZqwfmtOutputText, ATextLongerThanTheRoomLeftGrowsTheBuffer) {
  zqwfmt::OutputText text;
  text.Append("kept");
  const std::string longText(10'000, 'x');
  text.AppendCString(longText.c_str());
  text.AppendCString("");
  EXPECT_EQ(text.size(), 4 + longText.size());
  EXPECT_TRUE(text.view() == "kept" + longText);
  text.Truncate(2);
  text.AppendCString("ts");
  EXPECT_EQ(text.view(), "kets");
  text.Clear();
  EXPECT_TRUE(text.empty());
}

// ---- CSV fields ------------------------------------------------------------

TEST(ZqwfmtCsvColumn, DoubledQuotesStandForOneInsideAQuotedField) {
  using Found = zqwfmt::ColumnField::Found;
  const struct {
    std::string_view line;
    Found found;
    std::string_view value;  // of column 1, when found
  } cases[] = {
      {R"("a""b",x)", Found::kYes, R"(a"b)"},
      {R"("""",x)", Found::kYes, R"(")"},
      {R"("a""")", Found::kYes, R"(a")"},  // a doubled quote just before the closing one
      {R"("""a")", Found::kYes, R"("a)"},
      {R"("",x)", Found::kYes, ""},
      {R"(a""b,x)", Found::kYes, R"(a""b)"},  // not quoted: taken as it stands
      {R"("a""b)", Found::kUnclosedQuote, ""},
      {R"("a"b,x)", Found::kUnclosedQuote, ""},  // a closing quote must end the field
  };
  for (const auto& [line, found, value] : cases) {
    const zqwfmt::ColumnField field = zqwfmt::FindColumn(line, 1, ',');
    EXPECT_EQ(field.found, found) << line;
    if (field.found != Found::kYes) continue;
    std::string taken = "left over";
    zqwfmt::AssignFieldValue(taken, line, field);
    EXPECT_EQ(taken, value) << line;
    // A quoted field written back is the field it came from.
    if (!field.quoted) continue;
    std::string written;
    zqwfmt::AppendField(written, taken, field.quoted, ',');
    EXPECT_EQ(written, line.substr(field.begin, field.end - field.begin)) << line;
  }
  const struct {
    std::string_view value;
    bool wasQuoted;
    char separator;
    std::string_view written;
  } written[] = {
      {R"(a"b)", false, ',', R"("a""b")"},  // a quote makes a field quoted
      {"a;b", false, ';', "\"a;b\""},      {"a;b", false, ',', "a;b"},
      {"a\rb", false, ',', "\"a\rb\""},    {"ab", true, ',', "\"ab\""},
      {"ab", false, '\t', "ab"},
  };
  for (const auto& [value, wasQuoted, separator, expected] : written) {
    std::string line;
    zqwfmt::AppendField(line, value, wasQuoted, separator);
    EXPECT_EQ(line, expected) << value;
  }
}

// ---- What zqwfmt knows of each function ------------------------------------

// The length rules of the table are the plug-in's: for every function it
// lists, an input is refused for its length (ErrorCode -3) exactly when the
// table says that the function does not take that length.
TEST(ZqwfmtFunctionFacts, TheLengthRulesAreThoseThePluginApplies) {
  const host::PluginLibrary library(host::BuiltLibraryPath());
  const host::IdentifierList list = host::FetchIdentifierList(library.api());
  ASSERT_FALSE(list.identifiers.empty());
  for (const std::string& id : list.identifiers) {
    const zqwfmt::FunctionFacts* facts = zqwfmt::FactsOf(id);
    ASSERT_NE(facts, nullptr) << id << " is missing from zqwfmt's table";
    EXPECT_FALSE(facts->takes.empty()) << id;
    for (const std::size_t length :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u, 14u, 15u, 16u, 100u}) {
      const host::CapturedCall call =
          host::CaptureCall(library.api(), id, std::string(length, '0'));
      const bool refusedForLength = call.result.error == ZQW_ERROR_BAD_LENGTH;
      EXPECT_EQ(refusedForLength, !facts->AcceptsLength(length)) << id << ", length " << length;
    }
  }
  EXPECT_EQ(zqwfmt::FactsOf("API_XX_XX")->LengthText(), "4 characters");
  EXPECT_EQ(zqwfmt::FactsOf("API_CODE_INJECTEUR")->LengthText(),
            "an even number of characters, not 0");
  EXPECT_EQ(zqwfmt::FactsOf("API2_FORMAT1")->LengthText(), "any length");
  EXPECT_EQ(zqwfmt::FactsOf("API_XX_XY"), nullptr);
}

// ---- Reading lines ---------------------------------------------------------

// Hands out `line`, a newline and `rest`, one byte at a time, as a slow pipe
// does.
class Trickle : public std::streambuf {
 public:
  Trickle(std::size_t lineBytes, std::string rest)
      : lineBytes_(lineBytes), rest_(std::move(rest)) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (given_ < lineBytes_) {
      byte_ = 'A';
    } else if (given_ - lineBytes_ < rest_.size()) {
      byte_ = rest_[given_ - lineBytes_];
    } else {
      return traits_type::eof();
    }
    ++given_;
    setg(&byte_, &byte_, &byte_ + 1);
    return traits_type::to_int_type(byte_);
  }

 private:
  std::size_t lineBytes_;
  std::string rest_;
  std::size_t given_ = 0;
  char byte_ = 0;
};

// A line that arrives in pieces is searched for its newline once in all, not
// from its start at each piece: 4 MiB in 4 Mi pieces takes a fraction of a
// second, where searching again would take hours.
int ReadALongLineByteByByte() {
  constexpr std::size_t kLineBytes = 4 * 1024 * 1024;
  Trickle source(kLineBytes, "\n0A0B\r\n");
  std::size_t waits = 0;
  zqwfmt::LineReader reader(source, [&waits] { ++waits; });
  const auto first = reader.Next();
  if (!first || first->text.size() != kLineBytes ||
      first->text.find_first_not_of('A') != std::string_view::npos) {
    return 1;
  }
  const auto second = reader.Next();
  if (!second || second->text != "0A0B" || !second->endedByCrlf || second->number != 2) return 2;
  if (reader.Next()) return 3;
  // One wait per piece: the outputs are written out before each.
  return waits >= kLineBytes ? 0 : 4;
}

TEST(ZqwfmtLineReader, ALongLineReadInPiecesIsNotSearchedAgainFromItsStart) {
#if defined(_WIN32)
  EXPECT_EQ(ReadALongLineByteByByte(), 0);
#else
  const ChildEnd end = RunInChild(ReadALongLineByteByByte, 60s);
  EXPECT_TRUE(end.Succeeded()) << end;
#endif
}

}  // namespace
}  // namespace zqw::test
