#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "host_paths.h"

namespace zqw::zqwfmt {
namespace {

CommandLine Requesting(Action action) {
  CommandLine command;
  command.action = action;
  return command;
}

// Starts from a fresh command, so options read before the problem, such as --quiet, are not
// carried into the result.
CommandLine UsageError(std::string problem) {
  CommandLine command = Requesting(Action::kUsageError);
  command.problem = std::move(problem);
  return command;
}

struct OptionName {
  std::string_view longName;
  char shortName;  // '\0' when there is none
};

constexpr OptionName kFlagOptions[] = {{"--help", 'h'},  {"--version", 'V'}, {"--list", 'l'},
                                       {"--quiet", 'q'}, {"--header", '\0'}, {"--explain", '\0'}};
// The options that take a value: "--name VALUE", "--name=VALUE", "-x VALUE"
// or "-xVALUE".
constexpr OptionName kValueOptions[] = {{"--library", '\0'},    {"--input", 'i'},
                                        {"--column", 'c'},      {"--separator", 's'},
                                        {"--max-errors", '\0'}, {"--jobs", 'j'}};

// What a shell makes hard to type, by name; \t as C writes it.
constexpr struct {
  std::string_view name;
  char separator;
} kNamedSeparators[] = {{"tab", '\t'},      {"\\t", '\t'}, {"comma", ','},
                        {"semicolon", ';'}, {"pipe", '|'}, {"space", ' '}};
constexpr std::string_view kSeparatorNames = "tab (or \\t), comma, semicolon, pipe, space";

// The separator that `value` names or is; none for a double quote, CR or LF,
// which shape the lines and quoted fields themselves.
std::optional<char> SeparatorNamed(std::string_view value) {
  for (const auto& [name, separator] : kNamedSeparators) {
    if (value == name) return separator;
  }
  if (value.size() != 1 || value.find_first_of("\"\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  return value.front();
}

template <std::size_t size>
const OptionName* WithShortName(const OptionName (&options)[size], char name) {
  const auto found = std::ranges::find(options, name, &OptionName::shortName);
  // Options without a short name store '\0', so a search for that character would match one of
  // them and has to be turned away.
  return name != '\0' && found != std::end(options) ? found : nullptr;
}

// Reads the options wherever they stand before "--" and keeps the operands
// (the function identifier and the inputs) in their order.
class OptionParser {
 public:
  OptionParser(std::span<const std::string_view> args, CommandLine& command)
      : args_(args), command_(command) {}

  // The options' problem, or an empty text.
  std::string Parse() {
    bool optionsEnded = false;
    // The index is a member because NextArgument moves it too. With "-c", "2", "x", the option at
    // 0 takes "2" at 1, and the loop goes on with "x" at 2.
    for (next_ = 0; next_ < args_.size(); ++next_) {
      const std::string_view arg = args_[next_];
      // A lone "-" is an operand, not an option. After "--" every argument is one, even a second
      // "--".
      if (optionsEnded || arg == kStandardInput || !arg.starts_with('-')) {
        operands.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else {
        std::string problem = arg.starts_with("--") ? ParseLongOption(arg) : ParseShortOptions(arg);
        // Help is given whatever follows it.
        if (!problem.empty() || help) return problem;
      }
    }
    return {};
  }

  std::vector<std::string_view> operands;
  bool help = false;
  bool version = false;
  bool list = false;
  bool explain = false;
  bool separatorGiven = false;

 private:
  std::string ParseLongOption(std::string_view arg) {
    for (const OptionName& option : kFlagOptions) {
      if (arg == option.longName) return TakeFlag(option);
    }
    for (const OptionName& option : kValueOptions) {
      const std::string_view name = option.longName;
      if (arg == name) return TakeValue(name, NextArgument());
      // The name must be followed directly by "=", so "--inputs" is unknown. Only that first "="
      // is cut off: "--column=3=ID" passes on "3=ID".
      if (arg.starts_with(name) && arg.substr(name.size()).starts_with('=')) {
        return TakeValue(name, arg.substr(name.size() + 1));
      }
    }
    return "unknown option " + std::string(arg);
  }

  // One or more single-letter options in one argument ("-qV"); one that
  // takes a value takes the rest of the argument, or else the next one.
  std::string ParseShortOptions(std::string_view arg) {
    for (std::size_t position = 1; position < arg.size(); ++position) {
      const char name = arg[position];
      if (const OptionName* flag = WithShortName(kFlagOptions, name)) {
        TakeFlag(*flag);
        // Stops at once, so "-hz" gives help instead of a complaint about "z".
        if (help) return {};
        continue;
      }
      const OptionName* valued = WithShortName(kValueOptions, name);
      if (valued == nullptr) {
        std::string problem = "unknown option -";
        problem += name;
        return problem;
      }
      const std::string_view attached = arg.substr(position + 1);
      // "-qc2" sets quiet and gives column the value "2", while "-qc" takes the next argument. No
      // "=" is skipped here, so "-s=" makes "=" the separator.
      return TakeValue(valued->longName, attached.empty() ? NextArgument() : attached);
    }
    return {};
  }

  // Past the end this gives an empty text, which TakeValue reports as a missing value. An argument
  // that starts with a dash is taken as well, which lets "--input -" work.
  std::string_view NextArgument() { return ++next_ < args_.size() ? args_[next_] : ""; }

  std::string TakeFlag(const OptionName& option) {
    const std::string_view name = option.longName;
    if (name == "--help") {
      help = true;
    } else if (name == "--version") {
      version = true;
    } else if (name == "--list") {
      list = true;
    } else if (name == "--explain") {
      explain = true;
    } else if (name == "--quiet") {
      command_.quiet = true;
    } else {
      command_.header = true;
    }
    return {};
  }

  std::string TakeValue(std::string_view name, std::string_view value) {
    // An empty value would silently mean a default.
    if (value.empty()) return "missing value after " + std::string(name);
    if (name == "--library") {
      command_.library = host::PathFromArgument(value);
    } else if (name == "--input") {
      command_.logs.push_back(value);
    } else if (name == "--column") {
      return TakeColumn(value);
    } else if (name == "--max-errors") {
      return TakeMaxErrors(value);
    } else if (name == "--jobs") {
      return TakeJobs(value);
    } else {
      const std::optional<char> separator = SeparatorNamed(value);
      if (!separator) {
        return "--separator takes one character other than a double quote, CR or LF, or one of " +
               std::string(kSeparatorNames);
      }
      command_.separator = *separator;
      separatorGiven = true;
    }
    return {};
  }

  std::string TakeMaxErrors(std::string_view value) {
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc() || end != value.data() + value.size()) {
      return "--max-errors takes a number of messages (0: no limit), not " + std::string(value);
    }
    command_.maxMessages = count;
    return {};
  }

  std::string TakeJobs(std::string_view value) {
    std::size_t threads = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
    if (error != std::errc() || end != value.data() + value.size() || threads > kMostJobs) {
      return "--jobs takes a number of threads up to " + std::to_string(kMostJobs) +
             " (0: every core), not " + std::string(value);
    }
    command_.jobs = threads;
    return {};
  }

  // "N" or "N=FUNCTION".
  std::string TakeColumn(std::string_view value) {
    const std::size_t equals = value.find('=');
    const std::string_view number = value.substr(0, equals);
    std::size_t column = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), column);
    // from_chars stops at the first character that is no digit, so the end check refuses "3x".
    // Empty, signed and overflowing numbers come back as errors, and 0 is refused because columns
    // count from 1.
    if (error != std::errc() || end != number.data() + number.size() || column == 0) {
      return "--column takes a column number from 1, not " + std::string(value);
    }
    std::string_view function;
    if (equals != std::string_view::npos) {
      function = value.substr(equals + 1);
      if (function.empty()) return "--column " + std::string(value) + " names no function";
    }
    auto& columns = command_.columns;
    if (std::ranges::find(columns, column, &ColumnConversion::column) != columns.end()) {
      return "--column " + std::to_string(column) + " is given twice";
    }
    // Keeps the columns ascending whatever their order on the command line: 5 and then 2 are
    // stored as 2, 5. The function stays empty when none was named, for WithOperands to fill in.
    columns.insert(std::ranges::upper_bound(columns, column, {}, &ColumnConversion::column),
                   {column, function});
    return {};
  }

  std::span<const std::string_view> args_;
  CommandLine& command_;
  std::size_t next_ = 0;
};

bool EveryColumnNamesItsFunction(const CommandLine& command) {
  // none_of is true for an empty list, so without the first test a command with no columns would
  // never have its function identifier read.
  return !command.columns.empty() && std::ranges::none_of(command.columns, &std::string_view::empty,
                                                          &ColumnConversion::functionId);
}

// The logs or the inputs that the operands after the function identifier give.
CommandLine WithInputs(CommandLine command, std::span<const std::string_view> inputs) {
  const std::string forWhat =
      command.functionId.empty() ? "" : " for " + std::string(command.functionId);
  // Logs from --input exclude inputs as operands. Otherwise a lone "-" becomes the log, and
  // anything else is taken as the texts to convert, which rules out --column and --header.
  if (!command.logs.empty()) {
    if (!inputs.empty()) {
      return UsageError("give no INPUT" + forWhat +
                        " with --input (--input - reads standard input)");
    }
  } else if (inputs.size() == 1 && inputs.front() == kStandardInput) {
    command.logs.push_back(kStandardInput);
  } else if (inputs.empty()) {
    if (command.functionId.empty()) {
      return UsageError("no log given (give - for standard input, or --input FILE)");
    }
    return UsageError("no input given" + forWhat +
                      " (give INPUT..., - for standard input, or --input FILE)");
  } else {
    for (const std::string_view input : inputs) {
      if (input == kStandardInput) return UsageError("- (standard input) must be the only input");
    }
    if (!command.columns.empty()) {
      return UsageError("--column reads the lines of a log: give - or --input FILE");
    }
    if (command.header) return UsageError("--header applies to logs: give - or --input FILE");
    command.arguments.assign(inputs.begin(), inputs.end());
    command.action = Action::kConvertArguments;
    return command;
  }
  command.action = Action::kConvertLogs;
  return command;
}

// The function identifier, unless every column names its own, and the inputs.
CommandLine WithOperands(CommandLine command, std::span<const std::string_view> operands) {
  // With no identifier expected, the first operand already counts as an input.
  if (EveryColumnNamesItsFunction(command)) return WithInputs(std::move(command), operands);
  if (operands.empty() || operands.front() == kStandardInput) {
    return UsageError("no function identifier given");
  }
  command.functionId = operands.front();
  // Columns that name a function keep it. In "--column 2 --column 5=B A -", column 2 gets A,
  // column 5 keeps B, and "-" becomes the log.
  for (ColumnConversion& conversion : command.columns) {
    if (conversion.functionId.empty()) conversion.functionId = command.functionId;
  }
  return WithInputs(std::move(command), operands.subspan(1));
}

}  // namespace

// Options may stand anywhere before "--"; of the other arguments, the first
// is the function identifier (unless every --column names its function) and
// the rest are inputs.
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine command;
  OptionParser options(args, command);
  if (std::string problem = options.Parse(); !problem.empty()) {
    return UsageError(std::move(problem));
  }
  if (options.help) return Requesting(Action::kHelp);
  if (options.separatorGiven && command.columns.empty()) {
    return UsageError("--separator applies to --column");
  }
  if (options.explain) {
    if (options.version || options.list || !options.operands.empty() || !command.logs.empty() ||
        !command.columns.empty()) {
      return UsageError("--explain takes no other action, function identifier or input");
    }
    command.action = Action::kExplain;
    return command;
  }
  if (options.version || options.list) {
    if (options.version && options.list) return UsageError("give either --list or --version");
    const std::string_view name = options.list ? "--list" : "--version";
    if (!options.operands.empty() || !command.logs.empty() || !command.columns.empty()) {
      return UsageError(std::string(name) + " takes no function identifier or input");
    }
    command.action = options.list ? Action::kList : Action::kVersion;
    return command;
  }
  return WithOperands(std::move(command), options.operands);
}

std::vector<std::string_view> CalledFunctions(const CommandLine& command) {
  if (command.columns.empty()) return {command.functionId};
  std::vector<std::string_view> functions;
  for (const ColumnConversion& conversion : command.columns) {
    // Keeps the order of first use: columns 2=A, 3=B and 5=A give A, B.
    if (std::ranges::find(functions, conversion.functionId) == functions.end()) {
      functions.push_back(conversion.functionId);
    }
  }
  return functions;
}

}  // namespace zqw::zqwfmt
