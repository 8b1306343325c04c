#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zqw::zqwfmt {

enum class Action {
  kHelp,
  kVersion,
  kExplain,
  kUsageError,
  kList,
  kConvertArguments,
  kConvertLogs
};

// The name that stands for standard input, as an operand or after --input.
inline constexpr std::string_view kStandardInput = "-";

// The messages about refused values that a run shows unless told otherwise:
// enough to see what is wrong, few enough not to bury the summary.
inline constexpr std::size_t kDefaultMaxMessages = 100;

// More threads than this would only contend for the reading thread's blocks;
// a larger number is more likely a slip than a machine's cores.
inline constexpr std::size_t kMostJobs = 64;

// A field of every line of a CSV log and the function that converts it.
struct ColumnConversion {
  std::size_t column = 0;  // counted from 1
  std::string_view functionId;
};

// What a command line asks for. On Windows the arguments come as UTF-8, made
// from the wide command line, so that any file name survives.
struct CommandLine {
  Action action = Action::kUsageError;
  std::string problem;                      // why it cannot run, with kUsageError
  std::filesystem::path library;            // empty: the default one (DefaultLibraryPath)
  std::string_view functionId;              // the ID operand; empty when every column names its own
  std::vector<std::string_view> arguments;  // the inputs, with kConvertArguments
  std::vector<std::string_view> logs;       // files to read, kStandardInput included
  std::vector<ColumnConversion> columns;    // in ascending column order, each with its function
  char separator = ',';
  std::size_t maxMessages = kDefaultMaxMessages;  // about refused values; 0: no limit
  std::optional<std::size_t> jobs;  // threads that convert; 0: every core; none: chosen per run
  bool quiet = false;
  bool header = false;  // the first line of each log passes through as it is
};

CommandLine ParseCommandLine(std::span<const std::string_view> args);

// The function identifiers a command calls, each once.
std::vector<std::string_view> CalledFunctions(const CommandLine& command);

}  // namespace zqw::zqwfmt
