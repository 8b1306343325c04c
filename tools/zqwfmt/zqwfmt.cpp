#include "zqwfmt.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <concepts>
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
#include "explain.h"
#include "host_paths.h"
#include "line_reader.h"
#include "message_text.h"
#include "nearest_identifiers.h"
#include "plugin_call.h"
#include "plugin_library.h"
#include "progress_line.h"
#include "utf16_text.h"

namespace zqw::zqwfmt {
namespace {

constexpr std::string_view kUsageHint =
    "usage: zqwfmt [OPTIONS] (--list | --version | --explain | ID INPUT... | ID - | --input "
    "FILE... ID); "
    "zqwfmt --help for details";

constexpr std::string_view kHelpText = R"(usage: zqwfmt [--library PATH] --list
       zqwfmt [--library PATH] --version
       zqwfmt [--library PATH] --explain
       zqwfmt [--library PATH] ID INPUT...
       zqwfmt [--library PATH] [LOG OPTIONS] ID -
       zqwfmt [--library PATH] [LOG OPTIONS] --input FILE [--input FILE]... ID
       zqwfmt [--library PATH] [LOG OPTIONS] --column N=ID... (- | --input FILE...)

Converts values through the ZQWFormattingAPI plug-in, loaded as a host loads it.

  -l, --list          print the function identifiers, one per line, in the library's order
  -V, --version       print zqwfmt's version and the one the plug-in's file carries
                      (the DLL's version resource; the .so's version note)
  ID INPUT...         call the function ID on each INPUT in turn
  ID -                call the function ID on each line of standard input in turn
      --library PATH  load the plug-in from PATH; by default the ZQWFormattingAPI
                      library beside zqwfmt is loaded (installed: the one in
                      ../lib/ZQWFormattingAPI/)
      --explain       tell which plug-in file was loaded, which INI file it reads,
                      how Windows reads that file, and where each configured value
                      comes from, with warnings that point at the fix
  -h, --help          print this help and exit
  --                  end of the options: every argument after it is an ID or
                      an INPUT, even one that begins with '-'

Log options:
  -i, --input FILE    read the lines of FILE (- for standard input); repeat it to
                      read several files one after the other
  -c, --column N      convert field N (from 1) of each line with ID and pass the
                      rest of the line through unchanged, so that a CSV log comes
                      out as the same CSV with readable values
  -c, --column N=ID   convert field N with the function ID; repeat it to convert
                      several fields in one pass, each with its own function (ID
                      is then given only for the fields that name none)
  -s, --separator C   the byte between fields with --column (default ,)
      --header        pass the first line of each log through as it is: it is
                      neither converted nor counted
  -q, --quiet         show no progress line (messages are still shown)

Options may stand anywhere before --. An option that takes a value also takes
it as --option=VALUE, or, for a one-letter option, right after the letter
(-c2=API_XX_XX); one-letter options without a value may be grouped (-qV).

Each output is written exactly as the library returns it, followed by a newline,
in the order of the inputs, and written out before zqwfmt waits for more input.
There is one output line per input, always: a refused input gives an empty
line, and standard error names it (escaped, and cut after 64 bytes), its line,
the Status and the ErrorCode in words. At the end, if anything was refused, a
last line tells how many values of how many were (per column with several
--column). Every message is one line, written whole in one write, so that the
messages of several zqwfmt sharing a terminal or a file do not mix.

An identifier that the library does not know stops zqwfmt before any input is
read, with the identifiers nearest to it.

Logs: every line is one input, the empty line too. A CR before the newline is
dropped, a last line without a newline counts, and a line that holds a NUL byte
counts as refused. Logs keep their encoding: the output of a log that begins
with a byte-order mark begins with the same mark. After a UTF-8 mark, or none,
the bytes are handed to the plug-in as they are and its outputs written as it
returns them. A UTF-16 log (LE or BE, as Windows PowerShell writes with >) is
handed to the plug-in in Windows-1252, its code page, as the plug-in decodes a
UTF-16 INI file (a character the code page lacks becomes its nearest letter or
?, on Windows too whatever the system's ANSI code page), and its output is
written in UTF-16 in the same byte order: the plug-in's bytes read as
Windows-1252, and everything else of the line unit for unit as it came.

With --column, fields are separated by C; a field that begins with a double
quote runs to the closing quote and writes a quote inside as two. A converted
field is quoted when the original was or when it needs to be, and each line
keeps its own line end (CRLF or LF). A field that is missing, behind quotes
that are not closed, or refused, stays as it was and counts as refused.

When standard error is a terminal and every log is a file of known size, a
progress line (values, share read, rate) is shown on standard error and
cleared at the end.

Exit status:
  0  every input was converted (also for --list, --version, --explain and
     --help)
  1  at least one input was refused
  2  a usage error (an unknown function included), the library cannot be
     loaded, or reading or writing failed
)";

constexpr std::string_view kMessagePrefix = "zqwfmt: ";

// A message line longer than this is cut: every line stays well within the
// 4096 bytes that a pipe writes whole.
constexpr std::size_t kLongestMessageLine = 1024;
// Whole lines wait to be written together up to this many bytes, so that a
// log of refused values does not cost one system call per value.
constexpr std::size_t kMessageBatchBytes = 4096;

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

void AppendNumber(std::string& text, std::integral auto number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  text.append(digits, end);
}

// Where an input was read, for the messages; inputs given on the command line
// have none.
struct LinePlace {
  std::string_view log;  // the file named by --input; empty for standard input
  std::size_t line = 0;
};
using InputPlace = std::optional<LinePlace>;

// Standard error: the messages, and the progress line that they interrupt.
// Each message is one line, and lines are written whole, several at once
// when they come fast: a message never reaches standard error in pieces.
class Diagnostics {
 public:
  explicit Diagnostics(std::ostream& err) : err_(err) {}

  // Shows a progress line on standard error from now on, for logs of
  // `totalBytes` bytes in all.
  ProgressLine& ShowProgress(std::uint64_t totalBytes) {
    return progress_.emplace(err_, totalBytes);
  }

  // Begins a message about `place`: the text to append to, until End().
  std::string& Begin(const InputPlace& place = std::nullopt) {
    line_.assign(kMessagePrefix);
    if (place) {
      if (!place->log.empty()) line_.append(place->log).append(": ");
      line_.append("line ");
      AppendNumber(line_, place->line);
      line_.append(": ");
    }
    return line_;
  }

  void End() {
    if (line_.size() >= kLongestMessageLine) CutLine();
    line_ += '\n';
    if (pending_.size() + line_.size() > kMessageBatchBytes) WriteOut();
    pending_ += line_;
    // A progress line shows between messages: each goes out at once.
    if (progress_) WriteOut();
  }

  void Message(std::string_view text, const InputPlace& place = std::nullopt) {
    Begin(place).append(text);
    End();
  }

  // A line of its own, without the prefix of the messages.
  void Line(std::string_view text) {
    line_.assign(text);
    End();
  }

  // Writes the lines that wait, in one write.
  void WriteOut() {
    if (pending_.empty()) return;
    if (progress_) progress_->Clear();
    err_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    err_.flush();
    pending_.clear();
  }

 private:
  // Cuts the line after its last whole UTF-8 character that leaves room for
  // the mark of the cut.
  void CutLine() {
    constexpr std::string_view kCut = "...";
    std::size_t end = kLongestMessageLine - kCut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(line_[end]) & 0xC0) == 0x80) --end;
    line_.resize(end);
    line_ += kCut;
  }

  std::ostream& err_;
  std::optional<ProgressLine> progress_;
  std::string line_;     // the message being written
  std::string pending_;  // whole lines not yet written
};

// One function of the plug-in, called on input after input.
class PluginFunction {
 public:
  PluginFunction(const host::PluginApi& api, std::string_view id, Diagnostics& diagnostics)
      : api_(api), id_(id), shownId_(EscapedForMessage(id)), diagnostics_(diagnostics) {}

  std::string_view id() const { return id_; }

  // Appends to `output` what the function returns for `input`, or reports
  // the refusal and returns false.
  bool Call(std::string_view input, const InputPlace& place, std::string& output) {
    // The library takes a NUL-terminated text.
    if (input.find('\0') != std::string_view::npos) {
      std::string& message = diagnostics_.Begin(place).append(shownId_).append(" cannot take ");
      AppendQuotedForMessage(message, input);
      message.append(": it holds a NUL byte");
      diagnostics_.End();
      return false;
    }
    input_.assign(input);
    char* converted = nullptr;
    std::int32_t error = ZQW_ERROR_NONE;
    const std::int32_t status = api_.functionCall(id_.c_str(), input_.c_str(), &converted, &error);
    if (status == ZQW_STATUS_OK && converted != nullptr) {
      output.append(converted, std::strlen(converted));
      api_.freeData(&converted);
      return true;
    }
    std::string& message = diagnostics_.Begin(place).append(shownId_).append(" refused ");
    AppendQuotedForMessage(message, input);
    message.append(": Status ");
    AppendNumber(message, status);
    message.append(", ErrorCode ");
    AppendNumber(message, error);
    message.append(" (").append(ErrorCodeMeaning(error)).append(")");
    diagnostics_.End();
    return false;
  }

 private:
  const host::PluginApi& api_;
  const std::string id_;  // NUL-terminated for the call
  const std::string shownId_;
  Diagnostics& diagnostics_;
  std::string input_;  // the input, NUL-terminated for the call
};

// One function applied to each value of a run (column 0) or to one column of
// each line, with its counts.
struct Conversion {
  std::size_t column = 0;
  PluginFunction* function = nullptr;
  std::uint64_t values = 0;
  std::uint64_t refused = 0;
};

// How the lines of a log are written: as bytes, or as UTF-16 units in the
// bytes of utf16_text.h.
struct LineEncoding {
  bool utf16 = false;
  bool bigEndian = false;
};

LineEncoding EncodingOf(const LineReader& reader) {
  return {reader.isUtf16(), reader.encoding() == LineReader::Encoding::kUtf16BigEndian};
}

// Writes one output line per input line: the output of its value, or with
// --column the line with its fields converted.
class LineConverter {
 public:
  LineConverter(std::vector<Conversion>& conversions, char separator, Diagnostics& diagnostics,
                std::ostream& out)
      : conversions_(conversions), separator_(separator), diagnostics_(diagnostics), out_(out) {}

  // How the lines that follow are written: those of a log in its encoding,
  // arguments as bytes.
  void UseEncoding(LineEncoding encoding) { encoding_ = encoding; }

  void ConvertLine(const LineReader::Line& line, const InputPlace& place) {
    written_.clear();
    if (conversions_.front().column == 0) {
      ConvertValue(conversions_.front(), line.text, place, written_);
      written_ += '\n';
    } else {
      ConvertColumns(line.text, place);
      written_ += line.endedByCrlf ? "\r\n" : "\n";
    }
    WriteOut();
  }

  // Writes a line as it came.
  void PassThrough(const LineReader::Line& line) {
    written_.assign(line.text);
    written_ += line.endedByCrlf ? "\r\n" : "\n";
    WriteOut();
  }

 private:
  // Appends the output of `value` to `into`, in the log's encoding, and
  // counts it; false when it was refused.
  bool ConvertValue(Conversion& conversion, std::string_view value, const InputPlace& place,
                    std::string& into) {
    ++conversion.values;
    const bool converted = encoding_.utf16 ? ConvertUtf16Value(conversion, value, place, into)
                                           : conversion.function->Call(value, place, into);
    if (!converted) ++conversion.refused;
    return converted;
  }

  // Kept out of the way of the byte logs' loop, which is the common one.
  [[gnu::noinline]] bool ConvertUtf16Value(const Conversion& conversion, std::string_view value,
                                           const InputPlace& place, std::string& into) {
    // The plug-in takes and gives Windows-1252.
    pluginInput_ = Utf8ToWindows1252(value);
    pluginOutput_.clear();
    if (!conversion.function->Call(pluginInput_, place, pluginOutput_)) return false;
    AppendWindows1252AsUtf8(into, pluginOutput_);
    return true;
  }

  // Appends `line` to written_ with the field of each conversion converted.
  void ConvertColumns(std::string_view line, const InputPlace& place) {
    std::size_t copied = 0;      // the bytes of `line` that written_ holds
    std::size_t fieldBegin = 0;  // where the field numbered `fieldNumber` begins
    std::size_t fieldNumber = 1;
    std::optional<ColumnField> missing;  // a field the line lacks: later ones are missing too
    for (Conversion& conversion : conversions_) {
      const ColumnField field =
          missing ? *missing
                  : FindColumn(line, conversion.column - fieldNumber + 1, separator_, fieldBegin);
      if (field.found != ColumnField::Found::kYes) {
        if (!missing) {
          missing = field;
          missing->columns += fieldNumber - 1;
        }
        ReportMissing(conversion, *missing, place);
        continue;
      }
      written_.append(line.substr(copied, field.begin - copied));
      value_ = FieldValue(line, field);
      converted_.clear();
      if (ConvertValue(conversion, value_, place, converted_)) {
        AppendField(written_, converted_, field.quoted, separator_);
      } else {
        written_.append(line.substr(field.begin, field.end - field.begin));
      }
      copied = field.end;
      if (field.end == line.size()) {
        // The last field: the line has no field after it.
        missing = ColumnField{.columns = conversion.column};
      }
      fieldBegin = field.end + 1;
      fieldNumber = conversion.column + 1;
    }
    written_.append(line.substr(copied));
  }

  void ReportMissing(Conversion& conversion, const ColumnField& field, const InputPlace& place) {
    ++conversion.values;
    ++conversion.refused;
    std::string& message = diagnostics_.Begin(place);
    if (field.found == ColumnField::Found::kUnclosedQuote) {
      message.append("a quoted field up to column ");
      AppendNumber(message, conversion.column);
      message.append(" is not closed");
    } else {
      message.append("no column ");
      AppendNumber(message, conversion.column);
      message.append(" (the line has ");
      AppendNumber(message, field.columns);
      message.append(")");
    }
    diagnostics_.End();
  }

  void WriteOut() {
    if (!encoding_.utf16) {
      out_.write(written_.data(), static_cast<std::streamsize>(written_.size()));
      return;
    }
    encoded_.clear();
    AppendAsUtf16(encoded_, written_, encoding_.bigEndian);
    out_.write(encoded_.data(), static_cast<std::streamsize>(encoded_.size()));
  }

  std::vector<Conversion>& conversions_;
  const char separator_;
  Diagnostics& diagnostics_;
  std::ostream& out_;
  LineEncoding encoding_;
  // Reused from line to line.
  std::string written_;  // what the line gives
  std::string value_;
  std::string converted_;
  std::string pluginInput_;
  std::string pluginOutput_;
  std::string encoded_;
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
      const std::filesystem::path path = host::AnyLengthPath(host::PathFromArgument(name));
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

// The last line of a run in which anything was refused.
void ReportRefusals(const std::vector<Conversion>& conversions, Diagnostics& diagnostics) {
  const bool anyRefused =
      std::ranges::any_of(conversions, [](const Conversion& c) { return c.refused != 0; });
  if (!anyRefused) return;
  std::string& message = diagnostics.Begin();
  const auto appendCounts = [&message](const Conversion& conversion) {
    AppendNumber(message, conversion.refused);
    message.append(" of ");
    AppendNumber(message, conversion.values);
  };
  if (conversions.size() == 1) {
    appendCounts(conversions.front());
    message.append(conversions.front().values == 1 ? " value refused" : " values refused");
  } else {
    message.append("values refused:");
    for (const Conversion& conversion : conversions) {
      message.append(&conversion == &conversions.front() ? " column " : ", column ");
      AppendNumber(message, conversion.column);
      message.append(": ");
      appendCounts(conversion);
    }
  }
  diagnostics.End();
}

int StatusAfter(const std::vector<Conversion>& conversions) {
  const bool anyRefused =
      std::ranges::any_of(conversions, [](const Conversion& c) { return c.refused != 0; });
  return anyRefused ? kSomeRefused : kAllConverted;
}

void ConvertArguments(LineConverter& converter, std::span<const std::string_view> inputs) {
  for (const std::string_view input : inputs) {
#if defined(_WIN32)
    // The command line came as UTF-16 (made UTF-8 by main); the plug-in takes
    // Windows-1252, as from a UTF-16 log.
    const std::string bytes = Utf8ToWindows1252(input);
#else
    const std::string_view bytes = input;
#endif
    converter.ConvertLine({.text = bytes}, std::nullopt);
  }
}

int ConvertLogs(LineConverter& converter, const CommandLine& command, std::istream& in,
                std::ostream& out, Diagnostics& diagnostics, const StandardStreams& streams) {
  OpenedLogs opened;
  if (const std::string problem = opened.Open(command, in, streams); !problem.empty()) {
    diagnostics.Message(problem);
    return kCannotRun;
  }
  ProgressLine* progress = nullptr;
  if (const auto total = opened.totalSize(); total && streams.errorIsTerminal && !command.quiet) {
    progress = &diagnostics.ShowProgress(*total);
    progress->Update(0, 0);
  }
  std::uint64_t values = 0;
  std::uint64_t bytesOfEarlierLogs = 0;
  for (const Log& log : opened.logs()) {
    // What is converted, and what was said of it, is written out before the
    // reader waits for a writer.
    LineReader reader(*log.source, [&out, &diagnostics] {
      out.flush();
      diagnostics.WriteOut();
    });
    // Known once the reader has given a line, or found the log empty.
    bool encodingKnown = false;
    const auto useEncoding = [&] {
      if (encodingKnown) return;
      out.write(reader.mark().data(), static_cast<std::streamsize>(reader.mark().size()));
      converter.UseEncoding(EncodingOf(reader));
      encodingKnown = true;
    };
    while (const auto line = reader.Next()) {
      useEncoding();
      if (command.header && line->number == 1) {
        converter.PassThrough(*line);
      } else {
        converter.ConvertLine(*line, LinePlace{log.name, line->number});
      }
      if (progress) progress->Update(++values, bytesOfEarlierLogs + reader.bytesRead());
      if (!out) break;
    }
    if (progress) progress->Clear();
    if (!out) break;
    if (reader.failed()) {
      diagnostics.Message("cannot read " +
                          (log.name.empty() ? "standard input" : std::string(log.name)));
      return kCannotRun;
    }
    // A log that holds only its mark gives only its mark.
    useEncoding();
    bytesOfEarlierLogs += reader.bytesRead();
  }
  return kAllConverted;
}

int ListFunctions(const host::IdentifierList& list, std::ostream& out) {
  for (const std::string& id : list.identifiers) out << id << '\n';
  return kAllConverted;
}

int PrintVersions(const host::PluginLibrary& plugin, const std::filesystem::path& path,
                  std::ostream& out) {
  out << "zqwfmt " << ZQW_PROJECT_VERSION << '\n';
  const std::string version = plugin.version();
  out << "ZQWFormattingAPI " << (version.empty() ? "(no version)" : version) << " ("
      << host::PathForMessage(path) << ")\n";
  return kAllConverted;
}

// The first function the command names that the library does not know, and
// the identifiers nearest to it; or an empty text.
std::string UnknownFunction(const CommandLine& command, const host::IdentifierList& list) {
  for (const std::string_view id : CalledFunctions(command)) {
    if (std::ranges::find(list.identifiers, id) != list.identifiers.end()) continue;
    std::string problem = "unknown function " + QuotedForMessage(id);
    const auto nearest = NearestIdentifiers(id, list.identifiers);
    for (std::size_t index = 0; index < nearest.size(); ++index) {
      problem.append(index == 0 ? "; did you mean " : index + 1 < nearest.size() ? ", " : " or ");
      problem.append(nearest[index]);
    }
    return problem + (nearest.empty() ? "; " : "? ") + "zqwfmt --list gives them all";
  }
  return {};
}

// The plug-in beside zqwfmt, as a bundle and a build folder place them, or
// else the one of an install, where zqwfmt lies in bin/ and the plug-in in a
// folder of its own under lib/; the one beside it, to be named in the error,
// when neither is there.
std::filesystem::path DefaultLibraryPath() {
  const std::filesystem::path folder = host::ExecutableDirectory();
  const std::filesystem::path beside = folder / host::LibraryFileName();
  const std::filesystem::path installed =
      folder / ZQW_INSTALLED_PLUGIN_DIR / host::LibraryFileName();
  std::error_code error;
  if (std::filesystem::exists(beside, error) || !std::filesystem::exists(installed, error)) {
    return beside;
  }
  return installed;
}

int Run(const CommandLine& command, std::istream& in, std::ostream& out, Diagnostics& diagnostics,
        const StandardStreams& streams) {
  if (command.action == Action::kHelp) {
    out << kHelpText;
    return kAllConverted;
  }
  if (command.action == Action::kUsageError) {
    diagnostics.Message(command.problem);
    diagnostics.Line(kUsageHint);
    return kCannotRun;
  }
  // The library the command line names, or the default one; throws if it
  // cannot be loaded.
  const std::filesystem::path path =
      command.library.empty() ? DefaultLibraryPath() : command.library;
  const host::PluginLibrary plugin(path);
  if (command.action == Action::kVersion) return PrintVersions(plugin, path, out);
  if (command.action == Action::kExplain) {
    WriteExplanation(Explain(plugin, path), out);
    return kAllConverted;
  }
  const host::IdentifierList list = host::FetchIdentifierList(plugin.api());
  if (!list.handedOut) {
    diagnostics.Message("the library handed out no list of functions");
    return kCannotRun;
  }
  if (command.action == Action::kList) return ListFunctions(list, out);
  if (const std::string problem = UnknownFunction(command, list); !problem.empty()) {
    diagnostics.Message(problem);
    return kCannotRun;
  }
  // One PluginFunction per identifier, shared by the columns that call it.
  std::vector<std::unique_ptr<PluginFunction>> functions;
  for (const std::string_view id : CalledFunctions(command)) {
    functions.push_back(std::make_unique<PluginFunction>(plugin.api(), id, diagnostics));
  }
  const auto functionCalled = [&functions](std::string_view id) {
    return std::ranges::find_if(functions, [id](const auto& f) { return f->id() == id; })->get();
  };
  std::vector<Conversion> conversions;
  if (command.columns.empty()) conversions.push_back({0, functions.front().get()});
  for (const ColumnConversion& column : command.columns) {
    conversions.push_back({column.column, functionCalled(column.functionId)});
  }
  LineConverter converter(conversions, command.separator, diagnostics, out);
  if (command.action == Action::kConvertArguments) {
    ConvertArguments(converter, command.arguments);
  } else if (const int status = ConvertLogs(converter, command, in, out, diagnostics, streams);
             status != kAllConverted) {
    return status;
  }
  ReportRefusals(conversions, diagnostics);
  return StatusAfter(conversions);
}

}  // namespace

int RunZqwfmt(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
              std::ostream& err, const StandardStreams& streams) {
  Diagnostics diagnostics(err);
  int status = kCannotRun;
  try {
    status = Run(ParseCommandLine(args), in, out, diagnostics, streams);
    if (!out.flush()) {
      diagnostics.Message("cannot write the outputs");
      status = kCannotRun;
    }
  } catch (const std::exception& failure) {
    // The library cannot be loaded (its message names it), or memory ran out.
    diagnostics.Message(failure.what());
    status = kCannotRun;
  }
  diagnostics.WriteOut();
  return status;
}

}  // namespace zqw::zqwfmt
