#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zqw::zqwfmt {

enum class Action { kHelp, kVersion, kUsageError, kList, kConvertArguments, kConvertLogs };

// The name that stands for standard input, as an operand or after --input.
inline constexpr std::string_view kStandardInput = "-";

// What a command line asks for.
struct CommandLine {
  Action action = Action::kUsageError;
  std::string problem;            // why it cannot run, with kUsageError
  std::filesystem::path library;  // empty: the one beside the executable
  std::string_view functionId;
  std::vector<std::string_view> arguments;  // the inputs, with kConvertArguments
  std::vector<std::string_view> logs;       // files to read, kStandardInput included
  std::optional<std::size_t> column;        // counted from 1
  char separator = ',';
  bool quiet = false;
};

CommandLine ParseCommandLine(std::span<const std::string_view> args);

}  // namespace zqw::zqwfmt
