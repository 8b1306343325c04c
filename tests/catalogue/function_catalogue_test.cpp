// The table of functions against the plug-in itself: the same identifiers in
// the same order as GetFunctionIDList, and each row's examples giving what the
// row says beside the example INI. Everything else that reads the table
// relies on these two.

#include "function_catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

std::string ExampleIni() {
  std::ifstream file(ZQW_EXAMPLE_INI_FILE, std::ios::binary);
  EXPECT_TRUE(file) << ZQW_EXAMPLE_INI_FILE << " cannot be read";
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(FunctionCatalogue, ListsThePluginsFunctionsInItsOrder) {
  const StagedPlugin plugin;
  const host::IdentifierList list = host::FetchIdentifierList(plugin.api());
  ASSERT_TRUE(list.handedOut);
  EXPECT_TRUE(list.pointerCleared);
  std::vector<std::string> listed;
  for (const catalogue::Function& function : catalogue::kFunctions) {
    listed.emplace_back(function.id);
  }
  EXPECT_EQ(list.identifiers, listed)
      << catalogue::kTableFile << " must list every registered function, in byte order";
  EXPECT_EQ(plugin.api().getNbFunction(), static_cast<std::int32_t>(listed.size()))
      << "GetNbFunction against the rows of " << catalogue::kTableFile;
}

TEST(FunctionCatalogue, EveryRowGivesItsOutputAndItsRefusal) {
  const StagedPlugin plugin(ExampleIni());
  for (const catalogue::Function& function : catalogue::kFunctions) {
    EXPECT_EQ(plugin.Call(function.id, function.converted), Ok(std::string(function.output)))
        << catalogue::kTableFile << ": " << function.id << "(\"" << function.converted << "\")";
    if (function.refused) {
      EXPECT_EQ(plugin.Call(function.id, *function.refused), Refused(function.refusedError))
          << catalogue::kTableFile << ": " << function.id << "(\"" << *function.refused << "\")";
    }
  }
}

// What the length column says, at its edges: a fixed length refuses one
// character less and one more; "even" refuses an odd length and the empty
// input; "any" takes the empty input.
TEST(FunctionCatalogue, EveryLengthRuleHoldsAtItsEdges) {
  const StagedPlugin plugin(ExampleIni());
  for (const catalogue::Function& function : catalogue::kFunctions) {
    const std::string input(function.converted);
    std::vector<std::string> refused;
    if (const auto length = function.FixedLength()) {
      ASSERT_EQ(input.size(), *length) << catalogue::kTableFile << ": " << function.id;
      refused = {input.substr(0, input.size() - 1), input + "0"};
    } else if (function.length == "even") {
      refused = {"", input.substr(0, input.size() - 1)};
    } else {
      ASSERT_EQ(function.length, "any") << catalogue::kTableFile << ": " << function.id;
      EXPECT_EQ(plugin.Call(function.id, "").status, ZQW_STATUS_OK) << function.id;
    }
    for (const std::string& wrong : refused) {
      EXPECT_EQ(plugin.Call(function.id, wrong), Refused(ZQW_ERROR_BAD_LENGTH))
          << catalogue::kTableFile << ": " << function.id << "(\"" << wrong << "\")";
    }
  }
}

}  // namespace
}  // namespace zqw::test
