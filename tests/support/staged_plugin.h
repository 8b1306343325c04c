#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "plugin_library.h"

namespace zqw::test {

// What one FunctionCall gave: the output only with Status 0.
struct CallResult {
  std::int32_t status = -100;
  std::int32_t error = -100;
  std::optional<std::string> output;

  friend bool operator==(const CallResult&, const CallResult&) = default;
  friend std::ostream& operator<<(std::ostream& out, const CallResult& result);
};

// Expected results, written as the tables of cases read.
CallResult Ok(std::string output);
CallResult Refused(std::int32_t error);  // Status 2, no output
CallResult Unknown();                    // Status 1, ErrorCode 67

// Calls FunctionCall through `api` as a careful host does, releases the
// buffer, and adds a test failure if the call broke the rules every call must
// keep: a NUL-terminated buffer only with Status 0, the output pointer
// untouched otherwise.
CallResult CallThrough(const host::PluginApi& api, std::string_view id, std::string_view input);

// The built plug-in, copied into a temporary folder of its own and loaded
// from there, with `ini` (when given) beside it as ZQWFormattingAPI.ini. Each
// instance is a separate module with its own cached labels and templates.
class StagedPlugin {
 public:
  explicit StagedPlugin(std::optional<std::string_view> ini = std::nullopt);
  ~StagedPlugin();
  StagedPlugin(const StagedPlugin&) = delete;
  StagedPlugin& operator=(const StagedPlugin&) = delete;

  const host::PluginApi& api() const { return library_->api(); }
  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path iniPath() const;

  // CallThrough on this plug-in.
  CallResult Call(std::string_view id, std::string_view input) const;

 private:
  std::filesystem::path directory_;
  std::unique_ptr<host::PluginLibrary> library_;
};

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

// The plug-in as built, beside the test executable.
std::filesystem::path BuiltLibraryPath();

// A new, empty folder under the system's temporary folder.
std::filesystem::path MakeTemporaryDirectory();

}  // namespace zqw::test
