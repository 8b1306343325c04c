#include "staged_plugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>

namespace zqw::test {

std::ostream& operator<<(std::ostream& out, const CallResult& result) {
  out << "{status " << result.status << ", error " << result.error << ", output ";
  if (result.output) return out << '"' << *result.output << "\"}";
  return out << "none}";
}

CallResult Ok(std::string output) {
  return {ZQW_STATUS_OK, ZQW_ERROR_NONE, std::move(output)};
}
CallResult Refused(std::int32_t error) {
  return {ZQW_STATUS_FAILURE, error, std::nullopt};
}
CallResult Unknown() {
  return {ZQW_STATUS_UNKNOWN_FUNCTION, ZQW_ERROR_UNKNOWN_FUNCTION, std::nullopt};
}

void ExpectCases(const StagedPlugin& plugin, std::string_view id,
                 std::initializer_list<InputCase> cases) {
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(plugin.Call(id, input), expected) << id << "(\"" << input << "\")";
  }
}

std::filesystem::path BuiltLibraryPath() {
  return host::ExecutableDirectory() / host::LibraryFileName();
}

std::filesystem::path MakeTemporaryDirectory() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (;;) {
    const auto name = "zqw-test-" + std::to_string(random()) + "-" + std::to_string(counter++);
    auto path = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::create_directory(path)) return path;
  }
}

StagedPlugin::StagedPlugin(std::optional<std::string_view> ini)
    : directory_(MakeTemporaryDirectory()) {
  const auto library = directory_ / host::LibraryFileName();
  std::filesystem::copy_file(BuiltLibraryPath(), library);
  if (ini) std::ofstream(iniPath(), std::ios::binary) << *ini;
  library_ = std::make_unique<host::PluginLibrary>(library);
}

StagedPlugin::~StagedPlugin() {
  library_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::filesystem::path StagedPlugin::iniPath() const {
  return directory_ / "ZQWFormattingAPI.ini";
}

CallResult StagedPlugin::Call(std::string_view id, std::string_view input) const {
  return CallThrough(api(), id, input);
}

CallResult CallThrough(const host::PluginApi& api, std::string_view id, std::string_view input) {
  const std::string idText(id);
  const std::string inputText(input);
  char untouched = 0;
  char* output = &untouched;
  CallResult result;
  result.status = api.functionCall(idText.c_str(), inputText.c_str(), &output, &result.error);
  if (result.status == ZQW_STATUS_OK) {
    EXPECT_NE(output, &untouched) << id << "(" << input << "): Status 0 without a buffer";
    if (output == &untouched) return result;
    result.output = std::string(output);  // up to its NUL
    api.freeData(&output);
  } else {
    EXPECT_EQ(output, &untouched) << id << "(" << input << "): output pointer written";
  }
  return result;
}

}  // namespace zqw::test
