#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zqw {
namespace {

struct LookupCase {
  const char* name;
  std::string_view contents;
  std::string_view section;
  std::string_view key;
  std::optional<std::string> expected;
};

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheValueWindowsWouldGive) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(FindIniValue(c.contents, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    BasicRules, IniLookup,
    ::testing::Values(LookupCase{"Plain", "[CONFIGURATION]\nDate.ErrorLabel=Date invalide\n",
                                 "CONFIGURATION", "Date.ErrorLabel", "Date invalide"},
                      LookupCase{"NamesIgnoreAsciiCase", "[configuration]\ndate.errorlabel=x\n",
                                 "CONFIGURATION", "Date.ErrorLabel", "x"},
                      LookupCase{"BlanksTrimmed", "  [ S ]  \n \t k \t=\t v w \t\n", "S", "k",
                                 "v w"},
                      LookupCase{"CommentSkipped", "[S]\n;k=no\nk=yes\n", "S", "k", "yes"},
                      LookupCase{"CrLfLines", "[S]\r\nk=v\r\n", "S", "k", "v"},
                      LookupCase{"CrOnlyLines", "[S]\rk=v\r", "S", "k", "v"},
                      LookupCase{"LastLineWithoutEnd", "[S]\nk=v", "S", "k", "v"},
                      LookupCase{"DoubleQuotesStripped", "[S]\nk=\" v \"\n", "S", "k", " v "},
                      LookupCase{"SingleQuotesStripped", "[S]\nk='v'\n", "S", "k", "v"},
                      LookupCase{"MismatchedQuotesKept", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
                      LookupCase{"FirstKeyWins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
                      LookupCase{"EmptyValueIsEmpty", "[S]\nk=\n", "S", "k", ""},
                      LookupCase{"KeyInOtherSection", "[A]\nk=v\n[B]\n", "B", "k", std::nullopt},
                      LookupCase{"MissingSection", "[A]\nk=v\n", "B", "k", std::nullopt},
                      LookupCase{"MissingKey", "[S]\nk=v\n", "S", "other", std::nullopt},
                      LookupCase{"EmptyFile", "", "S", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<LookupCase>& testCase) {
      return std::string(testCase.param.name);
    });

}  // namespace
}  // namespace zqw
