// The host's own state - its C++ and C locales, its time zone, its current
// folder - changes no output: the module reads no locale, converts no local
// time and finds its INI file beside itself.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <string>

#include "catalogue_calls.h"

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

// Sets an environment variable for the scope, and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

class HostState : public ::testing::Test {
 protected:
  void SetUp() override {
    previousLocale_ =
        std::locale::global(std::locale(std::locale::classic(), new GroupingNumpunct));
    if (const char* current = std::setlocale(LC_ALL, nullptr)) previousCLocale_ = current;
    std::setlocale(LC_ALL, "C.UTF-8");
    decoyFolder_ = MakeTemporaryDirectory();
    // An INI file where a module that looked in the current folder would find it.
    std::ofstream(decoyFolder_ / "ZQWFormattingAPI.ini")
        << "[CONFIGURATION]\nDate.ErrorLabel=from the current folder\n";
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(decoyFolder_);
  }

  void TearDown() override {
    std::filesystem::current_path(previousFolder_);
    std::filesystem::remove_all(decoyFolder_);
    std::setlocale(LC_ALL, previousCLocale_.c_str());
    std::locale::global(previousLocale_);
  }

  std::locale previousLocale_;
  std::string previousCLocale_ = "C";
  std::filesystem::path decoyFolder_;
  std::filesystem::path previousFolder_;
};

TEST_F(HostState, ChangesNoOutput) {
  // A zone far from UTC with daylight saving in its history.
  const ScopedEnvironment zone("TZ", "Pacific/Apia");
  tzset();
  const StagedPlugin plugin(kConfiguredIni);
  for (const CatalogueCall& call : ConfiguredCalls()) {
    EXPECT_EQ(plugin.Call(call.id, call.input), call.expected)
        << call.id << "(" << call.input << ")";
  }
}

}  // namespace
}  // namespace zqw::test
