// The host's own state - its C++ and C locales, its time zone, its current
// folder - changes no output: the module reads no locale, converts no local
// time and finds its INI file beside itself.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>
#include <string>

#include "catalogue_calls.h"
#include "host_guards.h"

namespace zqw::test {
namespace {

// Numbers as a host's national locale may write them: grouped by threes
// with a separator, so a number put through a stream of the global locale
// would show it ("1'193'046").
class GroupingNumpunct : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return '\''; }
  std::string do_grouping() const override { return "\3"; }
  char do_decimal_point() const override { return ','; }
};

class HostState : public ::testing::Test {
 protected:
  void SetUp() override {
    previousLocale_ =
        std::locale::global(std::locale(std::locale::classic(), new GroupingNumpunct));
    if (const char* current = std::setlocale(LC_ALL, nullptr)) previousCLocale_ = current;
    std::setlocale(LC_ALL, "C.UTF-8");
    // An INI file where a module that looked in the current folder would find it.
    host::WriteIniBeside(decoyFolder_.path(),
                         "[CONFIGURATION]\nDate.ErrorLabel=from the current folder\n");
    inDecoyFolder_.emplace(decoyFolder_.path());
  }

  void TearDown() override {
    inDecoyFolder_.reset();
    std::setlocale(LC_ALL, previousCLocale_.c_str());
    std::locale::global(previousLocale_);
  }

  std::locale previousLocale_;
  std::string previousCLocale_ = "C";
  const host::TemporaryFolder decoyFolder_;
  std::optional<host::CurrentFolderGuard> inDecoyFolder_;
};

TEST_F(HostState, ChangesNoOutput) {
  // A zone far from UTC with daylight saving in its history.
  const host::TimeZoneGuard zone;
  zone.Use("Pacific/Apia");
  const StagedPlugin plugin(kConfiguredIni);
  for (const CatalogueCall& call : ConfiguredCalls()) {
    EXPECT_EQ(plugin.Call(call.id, call.input), call.expected)
        << call.id << "(" << call.input << ")";
  }
}

}  // namespace
}  // namespace zqw::test
