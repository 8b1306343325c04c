#pragma once

// The GoogleTest layer over the host kit: the rules every call must keep
// checked on each call, tables of cases, and suites that share one staged
// plug-in.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plugin_call.h"
#include "plugin_library.h"
#include "staged_library.h"

namespace zqw::test {

// The kit's words, as the tests write them.
using host::BuiltLibraryPath;
using host::CallResult;
using host::MakeTemporaryDirectory;
using host::Ok;
using host::Refused;
using host::Unknown;

// Calls FunctionCall through `api` as a careful host does, releases the
// buffer, and adds a test failure if the call broke the rules every call must
// keep: a NUL-terminated buffer only with Status 0, the output pointer
// untouched otherwise.
CallResult CallThrough(const host::PluginApi& api, std::string_view id, std::string_view input);

// The kit's staged plug-in, each call checked by CallThrough.
class StagedPlugin : public host::StagedLibrary {
 public:
  using StagedLibrary::StagedLibrary;

  CallResult Call(std::string_view id, std::string_view input) const;
};

// One row of a table of cases: a call and what it must give.
struct Case {
  std::string_view function;
  std::string_view input;
  CallResult expected;
};

// Makes every row's call on `plugin` and adds a test failure for each result
// that is not the row's.
void ExpectCases(const StagedPlugin& plugin, std::initializer_list<Case> cases);

// One row of a table of cases for one function: an input and what the call
// must give.
struct InputCase {
  std::string input;
  CallResult expected;
};

// Calls function `id` of `plugin` on every row's input and adds a test failure
// for each result that is not the row's.
void ExpectCases(const StagedPlugin& plugin, std::string_view id,
                 std::initializer_list<InputCase> cases);

// A suite whose tests share one plug-in, staged for the suite with
// the text of Suite::Ini() beside it (when the suite has one): one module per suite, so
// that what one suite's module keeps does not reach another's.
template <typename Suite>
class SharedPluginSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plugin_ = std::make_unique<StagedPlugin>(SuiteIni()); }
  static void TearDownTestSuite() { plugin_.reset(); }
  static const StagedPlugin& plugin() { return *plugin_; }

 private:
  static std::optional<std::string> SuiteIni() {
    if constexpr (requires { Suite::Ini(); }) {
      return std::string(Suite::Ini());
    } else {
      return std::nullopt;
    }
  }

  static inline std::unique_ptr<StagedPlugin> plugin_;
};

}  // namespace zqw::test
