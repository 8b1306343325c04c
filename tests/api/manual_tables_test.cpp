// The manual's tables of behaviour, read as a host author reads them and run
// through the built plug-in: every example of the function table gives what
// it shows (with the example INI beside the plug-in, whose templates and date
// error label the examples show), and every key of the INI table, set in its
// section, changes what some example shows, which gives the table's default
// when no INI file is there.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "function_catalogue.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

std::string ReadWholeFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path << " cannot be read";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::string& Manual() {
  static const std::string manual = ReadWholeFile(ZQW_MANUAL_FILE);
  return manual;
}

// The cells of each row of the manual's table headed `head`, as the groups of
// `row` capture them (cells[0] the first group): the lines from the one under
// the head to the first that is not a row.
using Cells = std::vector<std::string>;
std::vector<Cells> TableRows(const std::string& head, const std::regex& row) {
  std::vector<Cells> rows;
  const std::string headLine = "\n" + head + "\n";
  const auto headAt = Manual().find(headLine);
  if (headAt == std::string::npos) {
    ADD_FAILURE() << "MANUAL.md has no table headed " << head;
    return rows;
  }
  std::istringstream lines(Manual().substr(headAt + headLine.size()));
  std::string line;
  std::getline(lines, line);  // the line under the head
  while (std::getline(lines, line) && line.starts_with('|')) {
    std::smatch match;
    if (std::regex_match(line, match, row)) {
      rows.emplace_back(std::next(match.begin()), match.end());
    } else {
      ADD_FAILURE() << "not a row of the table headed " << head << ": " << line;
    }
  }
  return rows;
}

struct Example {
  std::string function;
  std::string input;
  CallResult expected;
};

// The function table: one row per function, whose last cell holds examples
// "`input` → `output`" (or "→ template, e.g. `output`", "→ error label, e.g.
// `output`") and "`input` → ErrorCode -3", separated by semicolons.
std::vector<Example> FunctionTableExamples() {
  static const std::regex kRow(R"(\| `(\w+)` \|[^|]*\| (.*) \|)");
  static const std::regex kExample(
      R"(`([^`]*)` → (?:(?:template|error label), e\.g\. )?(?:`([^`]*)`|ErrorCode (-?\d+)))");
  std::vector<Example> examples;
  for (const Cells& row : TableRows("| Identifier | Input | Example |", kRow)) {
    const std::string& function = row[0];
    const std::string& cell = row[1];
    const auto before = examples.size();
    for (auto match = std::sregex_iterator(cell.begin(), cell.end(), kExample);
         match != std::sregex_iterator(); ++match) {
      const std::ssub_match& errorCode = (*match)[3];
      examples.push_back(
          {function, (*match)[1],
           errorCode.matched ? Refused(std::stoi(errorCode.str())) : Ok((*match)[2].str())});
    }
    EXPECT_NE(examples.size(), before) << "no example in the row of " << function;
  }
  return examples;
}

TEST(ManualTables, EveryFunctionExampleGivesWhatTheTableShows) {
  const StagedPlugin plugin(ReadWholeFile(ZQW_EXAMPLE_INI_FILE));
  std::set<std::string> functions;
  for (const Example& example : FunctionTableExamples()) {
    functions.insert(example.function);
    EXPECT_EQ(plugin.Call(example.function, example.input), example.expected)
        << example.function << "(\"" << example.input << "\")";
  }
  std::set<std::string> catalogued;
  for (const catalogue::Function& function : catalogue::kFunctions) {
    catalogued.emplace(function.id);
  }
  EXPECT_EQ(functions, catalogued) << "the table has no row for some function of "
                                   << catalogue::kTableFile << ", or a row for one not in it";
}

// The number a count of the functions gives, in digits or in words; none for
// another word before the phrase, such as "the".
std::optional<std::size_t> CountValue(const std::string& count) {
  static const std::vector<std::string> kWords{
      "zero",     "one",     "two",     "three",     "four",     "five",     "six",
      "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
      "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  if (count.find_first_not_of("0123456789") == std::string::npos) return std::stoul(count);
  const auto word = std::ranges::find(kWords, count);
  if (word == kWords.end()) return std::nullopt;
  return static_cast<std::size_t>(word - kWords.begin());
}

// Wherever the front page or the manual counts the functions, it counts the
// rows of the table.
TEST(ManualTables, EveryCountOfTheFunctionsIsTheCataloguesCount) {
  static const std::regex kCount(
      R"(\b(\d+|[a-z]+) (?:formatting functions|identifiers)\b|number of formatting functions \((\d+)\))");
  int counts = 0;
  for (const char* path : {ZQW_README_FILE, ZQW_MANUAL_FILE}) {
    const std::string text = ReadWholeFile(path);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), kCount);
         match != std::sregex_iterator(); ++match) {
      const auto count = CountValue((*match)[1].matched ? (*match)[1].str() : (*match)[2].str());
      if (!count) continue;
      ++counts;
      EXPECT_EQ(*count, catalogue::kFunctions.size())
          << path << ": \"" << match->str() << "\", against the rows of " << catalogue::kTableFile;
    }
  }
  EXPECT_GT(counts, 0) << "neither " << ZQW_README_FILE << " nor " << ZQW_MANUAL_FILE
                       << " counts the functions where this test looks";
}

TEST(ManualTables, EveryIniKeySetsWhatSomeExampleShows) {
  static const std::regex kRow(R"(\| `([^`]+)` \| `([^`]+)` \|[^|]*\| `([^`]*)` \|)");
  const std::vector<Example> examples = FunctionTableExamples();
  const StagedPlugin withoutIni;
  const std::string kSetValue = "set by the manual's row";
  const auto rows = TableRows("| Section | Key | Used by | Default |", kRow);
  EXPECT_FALSE(rows.empty());
  for (const Cells& row : rows) {
    const std::string& section = row[0];
    const std::string& key = row[1];
    const StagedPlugin configured("[" + section + "]\n" + key + "=" + kSetValue + "\n");
    bool shown = false;
    for (const Example& example : examples) {
      if (configured.Call(example.function, example.input) != Ok(kSetValue)) continue;
      shown = true;
      EXPECT_EQ(withoutIni.Call(example.function, example.input), Ok(row[2]))
          << example.function << "(\"" << example.input << "\") without an INI file";
    }
    EXPECT_TRUE(shown) << "no example of the function table shows " << key << " of [" << section
                       << "]";
  }
}

TEST(ManualTables, IniTableHoldsEveryKeyTheFunctionsRead) {
  static const std::regex kRow(R"(\| `([^`]+)` \| `([^`]+)` \|.*)");
  std::set<std::pair<std::string, std::string>> listed;
  for (const Cells& row : TableRows("| Section | Key | Used by | Default |", kRow)) {
    listed.emplace(row[0], row[1]);
  }
  std::set<std::pair<std::string, std::string>> read;
  for (const catalogue::Function& function : catalogue::kFunctions) {
    if (!function.key.empty()) read.emplace(function.section, function.key);
  }
  EXPECT_EQ(listed, read) << "the INI table of MANUAL.md against the sections and keys of "
                          << catalogue::kTableFile;
}

}  // namespace
}  // namespace zqw::test
