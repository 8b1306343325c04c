// The registry's lookup against the rule it stands for: an identifier finds a
// row only when it equals that row's identifier byte for byte. The lookup
// hashes a few bytes of the identifier, so it is compared here with a plain
// search of the table on every registered identifier and on texts that differ
// from one in a single byte, in case, in length or by blanks.

#include "api/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace zqw {
namespace {

const FunctionEntry* FindByComparingEveryRow(std::string_view id) {
  const auto functions = C_ZQWFormattingAPI::Functions();
  const auto row = std::ranges::find(functions, id, &FunctionEntry::id);
  return row == functions.end() ? nullptr : &*row;
}

// Texts that come close to a registered identifier without being one, unless
// they happen to equal another registered identifier.
std::vector<std::string> NearIdentifiers(std::string_view id) {
  std::vector<std::string> near;
  for (std::size_t position = 0; position < id.size(); ++position) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string changed(id);
      changed[position] = static_cast<char>(byte);
      near.push_back(changed);
    }
  }
  for (std::size_t length = 0; length < id.size(); ++length)
    near.emplace_back(id.substr(0, length));
  for (const char extra : {' ', '\n', '\t', '\0', '1', '_', 'X'}) {
    near.push_back(std::string(id) + extra);
    near.push_back(extra + std::string(id));
  }
  std::string lower(id);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  near.push_back(lower);
  near.push_back(std::string(id) + std::string(id));
  return near;
}

TEST(Registry, FindsEveryRegisteredIdentifier) {
  for (const FunctionEntry& row : C_ZQWFormattingAPI::Functions()) {
    EXPECT_EQ(C_ZQWFormattingAPI::Find(row.id), &row) << row.id;
    // A copy elsewhere in memory: the lookup compares bytes, not addresses.
    const std::string copy(row.id);
    EXPECT_EQ(C_ZQWFormattingAPI::Find(copy), &row) << row.id;
  }
}

TEST(Registry, FindsExactlyWhatAByteByByteSearchFinds) {
  for (const FunctionEntry& row : C_ZQWFormattingAPI::Functions()) {
    for (const std::string& probe : NearIdentifiers(row.id)) {
      ASSERT_EQ(C_ZQWFormattingAPI::Find(probe), FindByComparingEveryRow(probe))
          << "\"" << probe << "\" near " << row.id;
    }
  }
  for (const std::string& probe : {std::string(), std::string(1, '\0'), std::string(300, 'A'),
                                   std::string("API_DATE_from_JJMMAA_HEX")}) {
    EXPECT_EQ(C_ZQWFormattingAPI::Find(probe), nullptr) << '"' << probe << '"';
  }
}

// Every length from 0 to one past the longest identifier, each text in a heap
// block of exactly its size: the lookup reads bytes counted from an
// identifier's end and whole words, and a read before or behind the text,
// invisible inside a literal, is seen by the sanitizers here.
TEST(Registry, ReadsNoByteOutsideTheIdentifierAtAnyLength) {
  const auto functions = C_ZQWFormattingAPI::Functions();
  const std::size_t longest = std::ranges::max(functions, {}, [](const FunctionEntry& row) {
                                return row.id.size();
                              }).id.size();
  for (const FunctionEntry& row : functions) {
    for (std::size_t length = 0; length <= longest + 1; ++length) {
      // The identifier cut to the length, or lengthened by 'X'.
      std::string text(row.id.substr(0, length));
      text.resize(length, 'X');
      const auto block = std::make_unique<char[]>(length);
      std::ranges::copy(text, block.get());
      const std::string_view id(block.get(), length);
      ASSERT_EQ(C_ZQWFormattingAPI::Find(id), FindByComparingEveryRow(text))
          << '"' << text << "\" near " << row.id;
    }
  }
}

}  // namespace
}  // namespace zqw
