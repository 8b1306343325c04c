#include "zqwfmt.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "command_line.h"
#include "csv_column.h"
#include "line_reader.h"
#include "message_text.h"
#include "plugin_call.h"
#include "plugin_library.h"
#include "progress_line.h"

namespace zqw::zqwfmt {
namespace {

constexpr std::string_view kUsageHint =
    "usage: zqwfmt [OPTIONS] (--list | --version | ID INPUT... | ID - | --input FILE... ID); "
    "zqwfmt --help for details\n";

constexpr std::string_view kHelpText = R"(usage: zqwfmt [--library PATH] --list
       zqwfmt [--library PATH] --version
       zqwfmt [--library PATH] ID INPUT...
       zqwfmt [--library PATH] [LOG OPTIONS] ID -
       zqwfmt [--library PATH] [LOG OPTIONS] --input FILE [--input FILE]... ID

Converts values through the ZQWFormattingAPI plug-in, loaded as a host loads it.

  --list          print the function identifiers, one per line, in the library's order
  --version       print zqwfmt's version and the plug-in's (the version resource
                  of the DLL on Windows; on Linux the version both were built as)
  ID INPUT...     call the function ID on each INPUT in turn
  ID -            call the function ID on each line of standard input in turn
  --library PATH  load the plug-in from PATH; by default the ZQWFormattingAPI
                  library beside zqwfmt is loaded
  --help          print this help and exit
  --              end of the options, for an ID that begins with '-'

Log options:
  --input FILE    read the lines of FILE (- for standard input); repeat it to
                  read several files one after the other
  --column N      convert field N (from 1) of each line and pass the rest of the
                  line through unchanged, so that a CSV log comes out as the
                  same CSV with readable values
  --separator C   the byte between fields with --column (default ,)
  --quiet         show no progress line (messages are still shown)

Every option that takes a value also takes it as --option=VALUE.

Each output is written exactly as the library returns it, followed by a newline,
in the order of the inputs, and written out before zqwfmt waits for more input.
A refused input writes nothing on standard output: standard error names it
(escaped, and cut after 64 bytes), its line, the Status and the ErrorCode in
words, and zqwfmt goes on with the next input. Every argument after ID is an
input, even one that begins with '-'; to convert the input "-" itself, give it
on standard input.

Logs: every line is one input. A CR before the newline is dropped, a last line
without a newline counts, and a line that holds a NUL byte counts as refused.
An empty line is not an input: it is skipped (with --column, passed through as
it is), as is an empty field with --column, and standard error counts them at
the end; the exit status does not change. A byte-order mark at the start of a
log is recognised: after a UTF-8 mark the bytes are passed as they are; UTF-16
(LE or BE) is decoded to Windows-1252, the plug-in's code page, as the plug-in
reads a UTF-16 INI file (on Windows too, whatever the system's ANSI code page).
Outputs are written as the plug-in returns them, never re-encoded.

With --column, fields are separated by C; a field that begins with a double
quote runs to the closing quote and writes a quote inside as two. A converted
field is quoted when the original was or when it needs to be, and each line
keeps its own line end (CRLF or LF). A line that has no field N, or whose
quotes are not closed, or whose value is refused, is passed through unchanged
and counts as refused.

When standard error is a terminal and every log is a file of known size, a
progress line (values, share read, rate) is shown on standard error and
cleared at the end.

Exit status:
  0  every input was converted (also for --list, --version and --help)
  1  at least one input was refused
  2  a usage error, the library cannot be loaded, or reading or writing failed
)";

constexpr std::string_view kMessagePrefix = "zqwfmt: ";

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

// Where an input was read, for the messages; inputs given on the command line
// have none.
struct LinePlace {
  std::string_view log;  // the file named by --input; empty for standard input
  std::size_t line = 0;
};
using InputPlace = std::optional<LinePlace>;

// Standard error: the messages, and the progress line that they interrupt.
class Diagnostics {
 public:
  explicit Diagnostics(std::ostream& err) : err_(err) {}

  void ShowProgressOn(ProgressLine* progress) { progress_ = progress; }

  // Begins a message about `place`.
  std::ostream& Message(const InputPlace& place = std::nullopt) {
    if (progress_ != nullptr) progress_->Clear();
    err_ << kMessagePrefix;
    if (place) {
      if (!place->log.empty()) err_ << place->log << ": ";
      err_ << "line " << place->line << ": ";
    }
    return err_;
  }

  // Begins the message of an input that is not converted.
  std::ostream& Refusal(const InputPlace& place) {
    ++refusals_;
    return Message(place);
  }

  bool anyRefused() const { return refusals_ != 0; }

 private:
  std::ostream& err_;
  ProgressLine* progress_ = nullptr;
  std::size_t refusals_ = 0;
};

// One function of the plug-in, called on input after input.
class PluginFunction {
 public:
  PluginFunction(const host::PluginApi& api, std::string_view id, Diagnostics& diagnostics)
      : api_(api), id_(id), shownId_(EscapedForMessage(id)), diagnostics_(diagnostics) {}

  // Appends to `output` what the function returns for `input`, or reports
  // the refusal and returns false.
  bool Call(std::string_view input, const InputPlace& place, std::string& output) {
    // The library takes a NUL-terminated text.
    if (input.find('\0') != std::string_view::npos) {
      diagnostics_.Refusal(place) << shownId_ << " cannot take " << QuotedForMessage(input)
                                  << ": it holds a NUL byte\n";
      return false;
    }
    input_.assign(input);
    char* converted = nullptr;
    std::int32_t error = ZQW_ERROR_NONE;
    const std::int32_t status = api_.functionCall(id_.c_str(), input_.c_str(), &converted, &error);
    if (status == ZQW_STATUS_OK && converted != nullptr) {
      output.append(converted);
      api_.freeData(&converted);
      return true;
    }
    diagnostics_.Refusal(place) << shownId_ << " refused " << QuotedForMessage(input) << ": Status "
                                << status << ", ErrorCode " << error << " ("
                                << ErrorCodeMeaning(error) << ")\n";
    return false;
  }

 private:
  const host::PluginApi& api_;
  const std::string id_;  // NUL-terminated for the call
  const std::string shownId_;
  Diagnostics& diagnostics_;
  std::string input_;  // the input, NUL-terminated for the call
};

void ConvertArguments(PluginFunction& function, std::span<const std::string_view> inputs,
                      std::ostream& out) {
  std::string output;
  for (const std::string_view input : inputs) {
    output.clear();
    if (!function.Call(input, std::nullopt, output)) continue;
    output += '\n';
    out.write(output.data(), static_cast<std::streamsize>(output.size()));
  }
}

// Writes what each line of a log gives: its output, or with --column the line
// with its field converted.
class LogConverter {
 public:
  LogConverter(PluginFunction& function, const CommandLine& command, Diagnostics& diagnostics,
               std::ostream& out)
      : function_(function), command_(command), diagnostics_(diagnostics), out_(out) {}

  void ConvertLine(const LineReader::Line& line, std::string_view log) {
    const InputPlace place = LinePlace{log, line.number};
    written_.clear();
    if (command_.column) {
      ConvertColumn(line, place);
    } else if (line.text.empty()) {
      ++emptyValues_;
      return;
    } else if (function_.Call(line.text, place, written_)) {
      written_ += '\n';
    }
    out_.write(written_.data(), static_cast<std::streamsize>(written_.size()));
  }

  std::size_t emptyValues() const { return emptyValues_; }

 private:
  void ConvertColumn(const LineReader::Line& line, const InputPlace& place) {
    if (!WriteWithFieldConverted(line.text, place)) written_.assign(line.text);
    written_ += line.endedByCrlf ? "\r\n" : "\n";
  }

  // Writes the line with its field converted, or returns false to leave the
  // line as it is.
  bool WriteWithFieldConverted(std::string_view line, const InputPlace& place) {
    const std::size_t column = *command_.column;
    const ColumnField field = FindColumn(line, column, command_.separator);
    switch (field.found) {
      case ColumnField::Found::kNoSuchColumn:
        if (line.empty()) {
          ++emptyValues_;
        } else {
          diagnostics_.Refusal(place)
              << "no column " << column << " (the line has " << field.columns << ")\n";
        }
        return false;
      case ColumnField::Found::kUnclosedQuote:
        diagnostics_.Refusal(place)
            << "a quoted field up to column " << column << " is not closed\n";
        return false;
      case ColumnField::Found::kYes:
        break;
    }
    value_ = FieldValue(line, field);
    if (value_.empty()) {
      ++emptyValues_;
      return false;
    }
    converted_.clear();
    if (!function_.Call(value_, place, converted_)) return false;
    written_.assign(line.substr(0, field.begin));
    AppendField(written_, converted_, field.quoted, command_.separator);
    written_.append(line.substr(field.end));
    return true;
  }

  PluginFunction& function_;
  const CommandLine& command_;
  Diagnostics& diagnostics_;
  std::ostream& out_;
  std::string written_;  // what the line gives, reused from line to line
  std::string value_;
  std::string converted_;
  std::size_t emptyValues_ = 0;
};

// A log to read: standard input or an opened file.
struct Log {
  std::string_view name;  // empty for standard input
  std::streambuf* source = nullptr;
  std::optional<std::uintmax_t> size;  // known for a regular file
};

// The files a command names, opened before any is read, so that a wrong name
// stops the run before anything is converted.
class OpenedLogs {
 public:
  // Returns an empty text, or why a file cannot be opened.
  std::string Open(const CommandLine& command, std::istream& in, const StandardStreams& streams) {
    for (const std::string_view name : command.logs) {
      if (name == kStandardInput) {
        logs_.push_back({{}, in.rdbuf(), streams.inputSize});
        continue;
      }
      const std::filesystem::path path(name);
      std::error_code ignored;
      // A folder opens on some systems and fails only when read.
      if (std::filesystem::is_directory(path, ignored)) {
        return "cannot open " + std::string(name) + ": it is a folder";
      }
      auto& file = *files_.emplace_back(std::make_unique<File>());
      file.buffer.pubsetbuf(file.storage, sizeof file.storage);
      errno = 0;
      if (file.buffer.open(path, std::ios::in | std::ios::binary) == nullptr) {
        const int reason = errno;
        return "cannot open " + std::string(name) + ": " +
               (reason != 0 ? std::generic_category().message(reason) : "cannot be read");
      }
      std::optional<std::uintmax_t> size;
      if (std::filesystem::is_regular_file(path, ignored)) {
        size = std::filesystem::file_size(path, ignored);
        if (ignored) size.reset();
      }
      logs_.push_back({name, &file.buffer, size});
    }
    return {};
  }

  const std::vector<Log>& logs() const { return logs_; }

  // The bytes of all the logs, when every one's size is known.
  std::optional<std::uintmax_t> totalSize() const {
    std::uintmax_t total = 0;
    for (const Log& log : logs_) {
      if (!log.size) return std::nullopt;
      total += *log.size;
    }
    return total;
  }

 private:
  struct File {
    std::filebuf buffer;
    char storage[64 * 1024];  // whole blocks of a long log at once
  };
  std::vector<std::unique_ptr<File>> files_;
  std::vector<Log> logs_;
};

int ConvertLogs(PluginFunction& function, const CommandLine& command, std::istream& in,
                std::ostream& out, Diagnostics& diagnostics, std::ostream& err,
                const StandardStreams& streams) {
  OpenedLogs opened;
  if (const std::string problem = opened.Open(command, in, streams); !problem.empty()) {
    diagnostics.Message() << problem << '\n';
    return kCannotRun;
  }
  std::optional<ProgressLine> progress;
  if (const auto total = opened.totalSize(); total && streams.errorIsTerminal && !command.quiet) {
    progress.emplace(err, *total);
    progress->Update(0, 0);
    diagnostics.ShowProgressOn(&*progress);
  }
  LogConverter converter(function, command, diagnostics, out);
  std::uint64_t values = 0;
  std::uint64_t bytesOfEarlierLogs = 0;
  for (const Log& log : opened.logs()) {
    // What is converted is written out before the reader waits for a writer.
    LineReader reader(*log.source, [&out] { out.flush(); });
    while (const auto line = reader.Next()) {
      converter.ConvertLine(*line, log.name);
      if (progress) progress->Update(++values, bytesOfEarlierLogs + reader.bytesRead());
      if (!out) break;
    }
    if (progress) progress->Clear();
    if (!out) break;
    if (reader.failed()) {
      diagnostics.Message() << "cannot read "
                            << (log.name.empty() ? "standard input" : std::string(log.name))
                            << '\n';
      return kCannotRun;
    }
    bytesOfEarlierLogs += reader.bytesRead();
  }
  if (converter.emptyValues() != 0) {
    const std::size_t count = converter.emptyValues();
    diagnostics.Message() << count << " empty " << (command.column ? "value" : "line")
                          << (count == 1 ? "" : "s") << " not converted\n";
  }
  return diagnostics.anyRefused() ? kSomeRefused : kAllConverted;
}

int ListFunctions(const host::PluginApi& api, std::ostream& out, Diagnostics& diagnostics) {
  const host::IdentifierList list = host::FetchIdentifierList(api);
  if (!list.handedOut) {
    diagnostics.Message() << "the library handed out no list of functions\n";
    return kCannotRun;
  }
  for (const std::string& id : list.identifiers) out << id << '\n';
  return kAllConverted;
}

int PrintVersions(const host::PluginLibrary& plugin, const std::filesystem::path& path,
                  std::ostream& out) {
  out << "zqwfmt " << ZQW_PROJECT_VERSION << '\n';
  const std::string version = plugin.version();
  out << "ZQWFormattingAPI " << (version.empty() ? "(no version)" : version) << " ("
      << path.string() << ")\n";
  return kAllConverted;
}

int Run(const CommandLine& command, std::istream& in, std::ostream& out, std::ostream& err,
        const StandardStreams& streams) {
  Diagnostics diagnostics(err);
  if (command.action == Action::kHelp) {
    out << kHelpText;
    return kAllConverted;
  }
  if (command.action == Action::kUsageError) {
    diagnostics.Message() << command.problem << '\n' << kUsageHint;
    return kCannotRun;
  }
  // The library the command line names, or the one beside the executable as
  // a host installation places it; throws if it cannot be loaded.
  const std::filesystem::path path = command.library.empty()
                                         ? host::ExecutableDirectory() / host::LibraryFileName()
                                         : command.library;
  const host::PluginLibrary plugin(path);
  switch (command.action) {
    case Action::kList:
      return ListFunctions(plugin.api(), out, diagnostics);
    case Action::kVersion:
      return PrintVersions(plugin, path, out);
    default:
      break;
  }
  PluginFunction function(plugin.api(), command.functionId, diagnostics);
  if (command.action == Action::kConvertArguments) {
    ConvertArguments(function, command.arguments, out);
    return diagnostics.anyRefused() ? kSomeRefused : kAllConverted;
  }
  return ConvertLogs(function, command, in, out, diagnostics, err, streams);
}

}  // namespace

int RunZqwfmt(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
              std::ostream& err, const StandardStreams& streams) {
  try {
    const int status = Run(ParseCommandLine(args), in, out, err, streams);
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
