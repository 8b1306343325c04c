// The README's table of functions, as a host author reads it: every example in
// it, run through the built plug-in with the example INI beside it (the
// examples of templates and of the date error label are the example INI's),
// gives what the table shows, and every function has a row.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/listed_identifiers.h"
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

struct Example {
  std::string function;
  std::string input;
  CallResult expected;
};

// What the right-hand side of an example stands for: "`text`" (or
// "template, e.g. `text`", "error label, e.g. `text`") is an output,
// "ErrorCode -3" a refusal.
CallResult ExpectedResult(const std::ssub_match& output, const std::ssub_match& errorCode) {
  if (errorCode.matched) return Refused(std::stoi(errorCode.str()));
  return Ok(output.str());
}

// The examples of the table headed "| Identifier | Input | Example |": one row
// per function, its last cell holding examples "`input` → result" separated
// by semicolons.
std::vector<Example> ExamplesOfFunctionTable(const std::string& readme) {
  std::vector<Example> examples;
  const std::string head = "\n| Identifier | Input | Example |\n";
  const auto headAt = readme.find(head);
  if (headAt == std::string::npos) {
    ADD_FAILURE() << "README.md has no table headed" << head;
    return examples;
  }
  std::istringstream lines(readme.substr(headAt + head.size()));
  std::string line;
  std::getline(lines, line);  // the line under the head
  static const std::regex kRow(R"(\| `(\w+)` \|[^|]*\| (.*) \|)");
  static const std::regex kExample(
      R"(`([^`]*)` → (?:(?:template|error label), e\.g\. )?(?:`([^`]*)`|ErrorCode (-?\d+)))");
  while (std::getline(lines, line) && line.starts_with('|')) {
    std::smatch row;
    if (!std::regex_match(line, row, kRow)) {
      ADD_FAILURE() << "not a row of the function table: " << line;
      continue;
    }
    const std::string function = row[1];
    const std::string cell = row[2];
    const auto before = examples.size();
    for (auto match = std::sregex_iterator(cell.begin(), cell.end(), kExample);
         match != std::sregex_iterator(); ++match) {
      examples.push_back({function, (*match)[1], ExpectedResult((*match)[2], (*match)[3])});
    }
    EXPECT_NE(examples.size(), before) << "no example in the row of " << function;
  }
  return examples;
}

TEST(ReadmeFunctionTable, EveryExampleGivesWhatTheTableShows) {
  const std::vector<Example> examples = ExamplesOfFunctionTable(ReadWholeFile(ZQW_README_FILE));
  const StagedPlugin plugin(ReadWholeFile(ZQW_EXAMPLE_INI_FILE));
  std::set<std::string> functions;
  for (const Example& example : examples) {
    functions.insert(example.function);
    EXPECT_EQ(plugin.Call(example.function, example.input), example.expected)
        << example.function << "(\"" << example.input << "\")";
  }
  EXPECT_EQ(functions, std::set<std::string>(kListedIdentifiers.begin(), kListedIdentifiers.end()))
      << "the table has no row for some function, or a row for one that does not exist";
}

}  // namespace
}  // namespace zqw::test
