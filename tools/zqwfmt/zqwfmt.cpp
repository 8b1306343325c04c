#include "zqwfmt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "plugin_library.h"

namespace zqw::zqwfmt {
namespace {

constexpr std::string_view kUsageHint =
    "usage: zqwfmt [--library PATH] (--list | ID INPUT... | ID -); zqwfmt --help for details\n";

constexpr std::string_view kHelpText = R"(usage: zqwfmt [--library PATH] --list
       zqwfmt [--library PATH] ID INPUT...
       zqwfmt [--library PATH] ID -

Converts values through the ZQWFormattingAPI plug-in, loaded as a host loads it.

  --list          print the function identifiers, one per line, in the library's order
  ID INPUT...     call the function ID on each INPUT in turn
  ID -            call the function ID on each line of standard input in turn
  --library PATH  load the plug-in from PATH (also --library=PATH); by default
                  the ZQWFormattingAPI library beside zqwfmt is loaded
  --help          print this help and exit
  --              end of the options, for an ID that begins with '-'

Each output is written exactly as the library returns it, followed by a newline,
in the order of the inputs. A refused input writes nothing on standard output:
standard error names it (and its line, with -), with the Status and the
ErrorCode in words, and zqwfmt goes on with the next input. Every argument
after ID is an input, even one that begins with '-'.

With -, every line is one input, the empty line included: a CR before the
newline is dropped, a last line without a newline counts, and the newline that
ends the last line does not begin another input. A line that holds a NUL byte
cannot be passed to the library and counts as refused. To convert the input
"-" itself, give it on standard input.

Exit status:
  0  every input was converted (also for --list and --help)
  1  at least one input was refused
  2  a usage error, the library cannot be loaded, or reading or writing failed
)";

constexpr std::string_view kMessagePrefix = "zqwfmt: ";

enum class Action { kHelp, kUsageError, kList, kConvertArguments, kConvertLines };

// What a command line asks for.
struct CommandLine {
  Action action = Action::kUsageError;
  std::string problem;            // why it cannot run, with kUsageError
  std::filesystem::path library;  // empty: the one beside the executable
  std::string_view functionId;
  std::span<const std::string_view> inputs;  // with kConvertArguments
};

CommandLine Asking(Action action) {
  CommandLine command;
  command.action = action;
  return command;
}

CommandLine UsageError(std::string problem) {
  CommandLine command = Asking(Action::kUsageError);
  command.problem = std::move(problem);
  return command;
}

constexpr std::string_view kLibraryOption = "--library";
constexpr std::string_view kLibraryOptionWithValue = "--library=";
constexpr std::string_view kStandardInput = "-";

// The PATH of "--library PATH" (moving `next` onto it) or "--library=PATH";
// empty when none is given.
std::string_view TakeLibraryOptionValue(std::span<const std::string_view> args, std::size_t& next) {
  const std::string_view arg = args[next];
  if (arg != kLibraryOption) return arg.substr(kLibraryOptionWithValue.size());
  return ++next < args.size() ? args[next] : std::string_view();
}

// Options come first; the first argument that is not one (or the one after
// "--") is the function identifier, and everything after it is input.
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine command;
  bool list = false;
  std::size_t next = 0;
  for (; next < args.size(); ++next) {
    const std::string_view arg = args[next];
    if (arg == "--") {
      ++next;
      break;
    }
    if (arg == kStandardInput || !arg.starts_with('-')) break;
    if (arg == "--help") return Asking(Action::kHelp);
    if (arg == "--list") {
      list = true;
    } else if (arg == kLibraryOption || arg.starts_with(kLibraryOptionWithValue)) {
      const std::string_view value = TakeLibraryOptionValue(args, next);
      // An empty path would silently mean the default library.
      if (value.empty()) return UsageError("missing value after --library");
      command.library = std::string(value);
    } else {
      return UsageError("unknown option " + std::string(arg));
    }
  }
  const auto operands = args.subspan(next);
  if (list) {
    if (!operands.empty()) return UsageError("--list takes no function identifier or input");
    command.action = Action::kList;
    return command;
  }
  if (operands.empty()) return UsageError("no function identifier given");
  command.functionId = operands.front();
  command.inputs = operands.subspan(1);
  if (command.inputs.empty()) {
    return UsageError("no input given for " + std::string(command.functionId) +
                      " (give INPUT... or - for standard input)");
  }
  const bool readsStandardInput =
      std::ranges::find(command.inputs, kStandardInput) != command.inputs.end();
  if (!readsStandardInput) {
    command.action = Action::kConvertArguments;
  } else if (command.inputs.size() == 1) {
    command.action = Action::kConvertLines;
  } else {
    return UsageError("- (standard input) must be the only input");
  }
  return command;
}

std::string_view ErrorCodeMeaning(std::int32_t error) {
  switch (error) {
    case ZQW_ERROR_NONE:
      return "success";
    case ZQW_ERROR_INTERNAL:
      return "internal failure";
    case ZQW_ERROR_NULL_ARGUMENT:
      return "null argument";
    case ZQW_ERROR_BAD_LENGTH:
      return "input length not accepted";
    case ZQW_ERROR_UNREADABLE_FIELD:
      return "input field not readable";
    case ZQW_ERROR_UNKNOWN_FUNCTION:
      return "unknown function";
    default:
      return "not an ErrorCode of the interface";
  }
}

// The line number of an input given on the command line, for the messages:
// lines of standard input count from 1.
constexpr std::size_t kCommandLine = 0;

// Calls one function on input after input, writes every output on a line of
// its own and a message for every refusal, and remembers whether any input
// was refused.
class Converter {
 public:
  Converter(const host::PluginApi& api, std::string_view functionId, std::ostream& out,
            std::ostream& err)
      : api_(api), functionId_(functionId), out_(out), err_(err) {}

  // `input` is passed as a NUL-terminated text, so it must hold no NUL.
  void Convert(const std::string& input, std::size_t line) {
    if (input.find('\0') != std::string::npos) {
      BeginMessage(line) << functionId_ << ": input not converted: it holds a NUL byte\n";
      anyRefused_ = true;
      return;
    }
    char* output = nullptr;
    std::int32_t error = ZQW_ERROR_NONE;
    const std::int32_t status =
        api_.functionCall(functionId_.c_str(), input.c_str(), &output, &error);
    if (status == ZQW_STATUS_OK && output != nullptr) {
      out_.write(output, static_cast<std::streamsize>(std::strlen(output)));
      out_.put('\n');
      api_.freeData(&output);
      return;
    }
    BeginMessage(line) << functionId_ << " refused \"" << input << "\": Status " << status
                       << ", ErrorCode " << error << " (" << ErrorCodeMeaning(error) << ")\n";
    anyRefused_ = true;
  }

  bool anyRefused() const { return anyRefused_; }

 private:
  std::ostream& BeginMessage(std::size_t line) {
    err_ << kMessagePrefix;
    if (line != kCommandLine) err_ << "line " << line << ": ";
    return err_;
  }

  const host::PluginApi& api_;
  const std::string functionId_;  // NUL-terminated for the call
  std::ostream& out_;
  std::ostream& err_;
  bool anyRefused_ = false;
};

void ConvertArguments(Converter& converter, std::span<const std::string_view> inputs) {
  std::string input;
  for (const std::string_view argument : inputs) {
    input.assign(argument);
    converter.Convert(input, kCommandLine);
  }
}

// One input per line; see --help for the rules on CR, empty and last lines.
void ConvertLines(Converter& converter, std::istream& in) {
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (line.ends_with('\r')) line.pop_back();
    converter.Convert(line, number);
  }
}

int ListFunctions(const host::PluginApi& api, std::ostream& out, std::ostream& err) {
  char** list = nullptr;
  std::int32_t count = 0;
  api.getFunctionIdList(&list, &count);
  if (list == nullptr) {
    err << kMessagePrefix << "the library handed out no list of functions\n";
    return kCannotRun;
  }
  for (std::int32_t i = 0; i < count; ++i) out << list[i] << '\n';
  api.freeArray(&list, count);
  return kAllConverted;
}

int Convert(const host::PluginApi& api, const CommandLine& command, std::istream& in,
            std::ostream& out, std::ostream& err) {
  Converter converter(api, command.functionId, out, err);
  if (command.action == Action::kConvertLines) {
    ConvertLines(converter, in);
    if (in.bad()) {
      err << kMessagePrefix << "cannot read standard input\n";
      return kCannotRun;
    }
  } else {
    ConvertArguments(converter, command.inputs);
  }
  return converter.anyRefused() ? kSomeRefused : kAllConverted;
}

// The library the command line names, or the one beside the executable as a
// host installation places it; throws if it cannot be loaded.
std::unique_ptr<host::PluginLibrary> LoadPlugin(const std::filesystem::path& requested) {
  return std::make_unique<host::PluginLibrary>(
      requested.empty() ? host::ExecutableDirectory() / host::LibraryFileName() : requested);
}

int Run(const CommandLine& command, std::istream& in, std::ostream& out, std::ostream& err) {
  if (command.action == Action::kHelp) {
    out << kHelpText;
    return kAllConverted;
  }
  if (command.action == Action::kUsageError) {
    err << kMessagePrefix << command.problem << '\n' << kUsageHint;
    return kCannotRun;
  }
  const auto plugin = LoadPlugin(command.library);
  if (command.action == Action::kList) return ListFunctions(plugin->api(), out, err);
  return Convert(plugin->api(), command, in, out, err);
}

}  // namespace

int RunZqwfmt(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  try {
    const int status = Run(ParseCommandLine(args), in, out, err);
    if (!out.flush()) {
      err << kMessagePrefix << "cannot write the outputs\n";
      return kCannotRun;
    }
    return status;
  } catch (const std::exception& failure) {
    // The library cannot be loaded (its message names it), or memory ran out.
    err << kMessagePrefix << failure.what() << '\n';
    return kCannotRun;
  }
}

}  // namespace zqw::zqwfmt
