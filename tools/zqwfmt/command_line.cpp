#include "command_line.h"

#include <charconv>
#include <utility>

namespace zqw::zqwfmt {
namespace {

CommandLine Requesting(Action action) {
  CommandLine command;
  command.action = action;
  return command;
}

CommandLine UsageError(std::string problem) {
  CommandLine command = Requesting(Action::kUsageError);
  command.problem = std::move(problem);
  return command;
}

// The options that take a value, given as "--name VALUE" or "--name=VALUE".
constexpr std::string_view kValueOptions[] = {"--library", "--input", "--column", "--separator"};

// Reads the options before the function identifier; leaves `next` on the
// first operand. Returns a problem, or nothing when the options are sound.
class OptionParser {
 public:
  OptionParser(std::span<const std::string_view> args, CommandLine& command)
      : args_(args), command_(command) {}

  // The options' problem, or an empty text; `next` is then the first operand.
  std::string Parse(std::size_t& next) {
    for (; next < args_.size(); ++next) {
      const std::string_view arg = args_[next];
      if (arg == "--") {
        ++next;
        break;
      }
      if (arg == kStandardInput || !arg.starts_with('-')) break;
      std::string problem = ParseOption(arg, next);
      // Help is given whatever follows it.
      if (!problem.empty() || help) return problem;
    }
    return {};
  }

  bool help = false;
  bool version = false;
  bool list = false;
  bool separatorGiven = false;

 private:
  std::string ParseOption(std::string_view arg, std::size_t& next) {
    if (arg == "--help")
      help = true;
    else if (arg == "--version")
      version = true;
    else if (arg == "--list")
      list = true;
    else if (arg == "--quiet")
      command_.quiet = true;
    else
      return ParseValueOption(arg, next);
    return {};
  }

  std::string ParseValueOption(std::string_view arg, std::size_t& next) {
    for (const std::string_view name : kValueOptions) {
      std::string_view value;
      if (arg == name) {
        if (++next < args_.size()) value = args_[next];
      } else if (arg.starts_with(name) && arg.substr(name.size()).starts_with('=')) {
        value = arg.substr(name.size() + 1);
      } else {
        continue;
      }
      // An empty value would silently mean a default.
      if (value.empty()) return "missing value after " + std::string(name);
      return TakeValue(name, value);
    }
    return "unknown option " + std::string(arg);
  }

  std::string TakeValue(std::string_view name, std::string_view value) {
    if (name == "--library") {
      command_.library = std::string(value);
    } else if (name == "--input") {
      command_.logs.push_back(value);
    } else if (name == "--column") {
      std::size_t column = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), column);
      if (error != std::errc() || end != value.data() + value.size() || column == 0) {
        return "--column takes a column number from 1, not " + std::string(value);
      }
      command_.column = column;
    } else {
      // The quote, CR and LF shape the lines and quoted fields themselves.
      if (value.size() != 1 || value.find_first_of("\"\r\n") != std::string_view::npos) {
        return "--separator takes one character other than a double quote, CR or LF";
      }
      command_.separator = value.front();
      separatorGiven = true;
    }
    return {};
  }

  std::span<const std::string_view> args_;
  CommandLine& command_;
};

// The function and its inputs, once the options are read.
CommandLine WithOperands(CommandLine command, std::span<const std::string_view> operands) {
  if (operands.empty()) return UsageError("no function identifier given");
  command.functionId = operands.front();
  const auto inputs = operands.subspan(1);
  if (!command.logs.empty()) {
    if (!inputs.empty()) {
      return UsageError("give no INPUT after " + std::string(command.functionId) +
                        " with --input (--input - reads standard input)");
    }
  } else if (inputs.size() == 1 && inputs.front() == kStandardInput) {
    command.logs.push_back(kStandardInput);
  } else if (inputs.empty()) {
    return UsageError("no input given for " + std::string(command.functionId) +
                      " (give INPUT..., - for standard input, or --input FILE)");
  } else {
    for (const std::string_view input : inputs) {
      if (input == kStandardInput) return UsageError("- (standard input) must be the only input");
    }
    if (command.column) {
      return UsageError("--column reads the lines of a log: give - or --input FILE");
    }
    command.arguments.assign(inputs.begin(), inputs.end());
    command.action = Action::kConvertArguments;
    return command;
  }
  command.action = Action::kConvertLogs;
  return command;
}

}  // namespace

// Options come first; the first argument that is not one (or the one after
// "--") is the function identifier, and everything after it is input.
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine command;
  OptionParser options(args, command);
  std::size_t next = 0;
  if (std::string problem = options.Parse(next); !problem.empty()) {
    return UsageError(std::move(problem));
  }
  if (options.help) return Requesting(Action::kHelp);
  const auto operands = args.subspan(next);
  if (options.separatorGiven && !command.column) {
    return UsageError("--separator applies to --column");
  }
  if (options.version || options.list) {
    if (options.version && options.list) return UsageError("give either --list or --version");
    const std::string_view name = options.list ? "--list" : "--version";
    if (!operands.empty() || !command.logs.empty()) {
      return UsageError(std::string(name) + " takes no function identifier or input");
    }
    command.action = options.list ? Action::kList : Action::kVersion;
    return command;
  }
  return WithOperands(std::move(command), operands);
}

}  // namespace zqw::zqwfmt
