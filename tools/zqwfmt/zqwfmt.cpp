#include "zqwfmt.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "command_line.h"
#include "csv_column.h"
#include "explain.h"
#include "function_facts.h"
#include "host_paths.h"
#include "in_order_workers.h"
#include "ini_encoding.h"
#include "line_reader.h"
#include "message_lines.h"
#include "message_text.h"
#include "nearest_identifiers.h"
#include "output_text.h"
#include "plugin_call.h"
#include "plugin_function.h"
#include "plugin_library.h"
#include "progress_line.h"
#include "usable_cores.h"
#include "utf16_text.h"

namespace zqw::zqwfmt {
namespace {

using namespace std::string_view_literals;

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
  -s, --separator C   the byte between fields with --column (default ,), or its
                      name: tab (also \t), comma, semicolon, pipe, space
      --max-errors N  show at most N messages about refused values (default
                      100; 0 shows them all); the counts still come at the end
      --header        pass the first line of each log through as it is: it is
                      neither converted nor counted
  -q, --quiet         show no progress line (messages are still shown)
  -j, --jobs N        convert on N threads (0: one per core zqwfmt may use); by
                      default one per core, at most 8, for a pipe or logs of
                      1 MiB or more, else 1, which small logs convert faster on

Options may stand anywhere before --. An option that takes a value also takes
it as --option=VALUE, or, for a one-letter option, right after the letter
(-c2=API_XX_XX); one-letter options without a value may be grouped (-qV).

Each output is written exactly as the library returns it, followed by a newline,
in the order of the inputs, and written out before zqwfmt waits for more input.
There is one output line per input, always: a refused input gives an empty
line, and standard error names it (escaped, and cut after 64 bytes), its line,
the Status and the ErrorCode in words, and for a length the function does not
take, the one it takes. A line too long to hold in memory is refused the same
way. At the end, if anything was refused, a last line tells how many values of
how many were (one line per column with --column). Every message is one line,
written whole in one write, so that the messages of several zqwfmt sharing a
terminal or a file do not mix.

When the first 1000 values of a log or column that are not empty are all
refused, the column, the separator or the function is wrong: zqwfmt stops
there with status 2 and says what the function takes and what the first line
looks like.

An identifier that the library does not know stops zqwfmt before any input is
read, with the identifiers nearest to it.

Logs: every line is one input, the empty line too. A CR before the newline is
dropped, a last line without a newline counts, and a line that holds a NUL byte
counts as refused. One output has one encoding, that of its logs: logs of
different encodings (UTF-16 LE, UTF-16 BE, or bytes) in one run stop zqwfmt
before anything is written, and the output begins with the byte-order mark of
the first log, once. After a UTF-8 mark, or none, the bytes are handed to the
plug-in as they are and its outputs written as UTF-8: the labels and templates
of a UTF-16 INI file, which the plug-in gives in Windows-1252, are converted. A
UTF-16 log (LE or BE, as Windows PowerShell writes with >) is
handed to the plug-in in Windows-1252, its code page, as the plug-in decodes a
UTF-16 INI file (a character the code page lacks becomes its nearest letter or
?, on Windows too whatever the system's ANSI code page), and its output is
written in UTF-16 in the same byte order: the plug-in's bytes read as
Windows-1252 (labels and templates of an INI file that is not UTF-16 as UTF-8
when they are), and everything else of the line unit for unit as it came.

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
     loaded, logs of different encodings, a column or function that refuses
     every value, or reading or writing failed
)";

// One function applied to each value of a run (column 0) or to one column of
// each line, with its counts.
struct Conversion {
  std::size_t column = 0;
  PluginFunction* function = nullptr;
  std::uint64_t values = 0;
  std::uint64_t refused = 0;
  std::uint64_t nonEmptyRefused = 0;

  // A worker's counts of a block, added to the run's.
  void AddCounts(const Conversion& block) {
    values += block.values;
    refused += block.refused;
    nonEmptyRefused += block.nonEmptyRefused;
  }
  void ClearCounts() { values = refused = nonEmptyRefused = 0; }
};

// When this many values of a column that are not empty have come and every
// one was refused, the column, the separator or the function is wrong: the
// run stops rather than refuse the rest of the log value by value.
constexpr std::uint64_t kFirstValuesJudged = 1000;

// How the lines of a log are written: as UTF-8 bytes, as UTF-16 units in the
// bytes of utf16_text.h, or (the arguments on Windows) in the plug-in's code
// page.
struct LineEncoding {
  bool utf16 = false;
  bool bigEndian = false;
  bool windows1252 = false;

  friend bool operator==(const LineEncoding&, const LineEncoding&) = default;
};

LineEncoding EncodingOf(const LineReader& reader) {
  return {reader.isUtf16(), reader.encoding() == LineReader::Encoding::kUtf16BigEndian};
}

std::string_view EncodingName(LineEncoding encoding) {
  if (encoding.utf16) return encoding.bigEndian ? "UTF-16 BE" : "UTF-16 LE";
  return "UTF-8 (or bytes)";
}

// Ends an output line as the line of the log it comes from was ended.
void AppendLineEnd(OutputText& written, const LineReader::Line& line) {
  if (line.endedByCrlf) written.Append('\r');
  written.Append('\n');
}

// Standard output, written through a large buffer of zqwfmt's own: one write
// for many lines. A worker thread's buffer has no stream: it keeps what it is
// given until the reading thread takes it.
class OutputBuffer {
 public:
  OutputBuffer() = default;
  explicit OutputBuffer(std::ostream& out) : out_(&out) { pending_.Reserve(kFlushBytes + 4096); }

  // What is appended here goes out at the next Commit() that finds enough,
  // or at Flush().
  OutputText& text() { return pending_; }

  void Commit() {
    if (pending_.size() >= kFlushBytes && out_ != nullptr) Flush();
  }

  // Writes out what waits; false once the output has failed.
  bool Flush() {
    if (!pending_.empty()) {
      out_->write(pending_.view().data(), static_cast<std::streamsize>(pending_.size()));
      pending_.Clear();
    }
    return static_cast<bool>(out_->flush());
  }

  bool failed() const { return !*out_; }

 private:
  static constexpr std::size_t kFlushBytes = 64 * 1024;

  std::ostream* out_ = nullptr;
  OutputText pending_;
};

// Why a run stopped before the end of its logs.
struct EarlyStop {
  const Conversion* conversion = nullptr;
  std::string firstLine;  // quoted for a message
  std::size_t firstLineFields = 0;
};

// Writes one output line per input line: the output of its value, or with
// --column the line with its fields converted.
class LineConverter {
 public:
  LineConverter(std::vector<Conversion>& conversions, char separator, IniTextEncoding iniText,
                MessageLines& diagnostics, OutputBuffer& out)
      : conversions_(conversions),
        separator_(separator),
        iniText_(iniText),
        diagnostics_(diagnostics),
        out_(out) {
    UseEncoding({});
  }

  // How the lines that follow are written: those of a log in its encoding,
  // arguments as bytes.
  void UseEncoding(LineEncoding encoding) {
    encoding_ = encoding;
    const Conversion& first = conversions_.front();
    if (first.column == 0 && !encoding_.utf16 && !NeedsIniTextDecoded(first)) {
      lineKind_ = LineKind::kPlainValue;
    } else if (first.column != 0 && conversions_.size() == 1 && !encoding_.utf16) {
      lineKind_ = LineKind::kOneColumn;
    } else {
      lineKind_ = LineKind::kOther;
    }
  }

  // Inline in the loop over the lines, for the common line's sake.
  [[gnu::always_inline]] void ConvertLine(const LineReader::Line& line, const InputPlace& place) {
    lineHoldsNul_ = line.holdsNul;
    // What the lines look like, for the message of an early stop.
    if (stop_.firstLine.empty() && !line.text.empty()) KeepFirstLine(line.text);
    const bool held = line.unheldBytes == 0;
    if (held && lineKind_ == LineKind::kPlainValue) {
      ConvertPlainValue(line.text, place);
    } else if (held && lineKind_ == LineKind::kOneColumn) {
      ConvertOneColumn(line, place);
    } else {
      ConvertOtherLine(line, place);
    }
  }

  // Writes a line as it came.
  void PassThrough(const LineReader::Line& line) {
    OutputText& written = LineOutput();
    written.Append(line.text);
    AppendLineEnd(written, line);
    WriteOut();
  }

  // Set once the first values of a column were all refused.
  const EarlyStop* stopped() const { return stop_.conversion != nullptr ? &stop_ : nullptr; }

 private:
  [[gnu::noinline]] void ConvertOtherLine(const LineReader::Line& line, const InputPlace& place) {
    OutputText& written = LineOutput();
    if (line.unheldBytes != 0) {
      RefuseUnheld(line, place);
    } else if (conversions_.front().column == 0) {
      ConvertValue(conversions_.front(), line.text, place, written);
    } else {
      ConvertColumns(line.text, place, written);
    }
    if (conversions_.front().column == 0) {
      written.Append('\n');
    } else {
      AppendLineEnd(written, line);
    }
    WriteOut();
  }

  // Where a line's output is written: straight to the output, or for a
  // UTF-16 log, to be encoded first.
  OutputText& LineOutput() {
    if (!encoding_.utf16) return out_.text();
    written_.Clear();
    return written_;
  }

  [[gnu::noinline]] void KeepFirstLine(std::string_view text) {
    stop_.firstLine = QuotedForMessage(text);
    stop_.firstLineFields =
        FindColumn(text, std::numeric_limits<std::size_t>::max(), separator_).columns;
  }

  // The common line, kept short: one value of a byte log whose output is
  // written as the plug-in gives it.
  [[gnu::always_inline]] void ConvertPlainValue(std::string_view value, const InputPlace& place) {
    Conversion& conversion = conversions_.front();
    OutputText& written = out_.text();
    ++conversion.values;
    if (!conversion.function->Call(value, lineHoldsNul_, place, written)) {
      CountRefused(conversion, !value.empty());
    }
    written.Append('\n');
    out_.Commit();
  }

  // The common line of a CSV log: one column converted, the line written
  // straight to the output around it.
  void ConvertOneColumn(const LineReader::Line& line, const InputPlace& place) {
    const std::string_view text = line.text;
    Conversion& conversion = conversions_.front();
    const ColumnField field = FindColumn(text, conversion.column, separator_);
    if (field.found != ColumnField::Found::kYes) {
      ConvertOtherLine(line, place);  // which reports it
      return;
    }
    OutputText& written = out_.text();
    written.Append(text.substr(0, field.begin));
    ConvertFoundField(conversion, text, field, place, written);
    written.Append(text.substr(field.end));
    AppendLineEnd(written, line);
    out_.Commit();
  }

  // Appends the converted field, quoted as it needs, or the field as it was
  // when it was refused. Inline in the common line of a CSV log, as is
  // ConvertValue.
  [[gnu::always_inline]] void ConvertFoundField(Conversion& conversion, std::string_view line,
                                                const ColumnField& field, const InputPlace& place,
                                                OutputText& written) {
    const std::string_view value = FieldValue(line, field);
    // Converted where it goes, and moved aside only when it needs quotes.
    const std::size_t fieldStart = written.size();
    if (!ConvertValue(conversion, value, place, written)) {
      written.Append(line.substr(field.begin, field.end - field.begin));
      return;
    }
    const std::string_view converted = written.view().substr(fieldStart);
    if (field.quoted || NeedsQuotes(converted, separator_)) {
      recoded_.clear();
      AppendField(recoded_, converted, true, separator_);
      written.Truncate(fieldStart);
      written.Append(recoded_);
    }
  }

  // The value of a found field, followed by a NUL for the plug-in.
  std::string_view FieldValue(std::string_view line, const ColumnField& field) {
    if (field.quoted) {
      AssignFieldValue(value_, line, field);
      return value_;
    }
    // Most fields are taken as they stand: copied with their NUL, no more.
    unquotedValue_.Clear();
    unquotedValue_.Append(line.substr(field.begin, field.end - field.begin));
    unquotedValue_.Append('\0');
    return unquotedValue_.view().substr(0, field.end - field.begin);
  }

  // Appends the output of `value` (which a NUL follows) to `into`, in the
  // output's encoding, and counts it; false when it was refused.
  [[gnu::always_inline]] bool ConvertValue(Conversion& conversion, std::string_view value,
                                           const InputPlace& place, OutputText& into) {
    ++conversion.values;
    const bool converted = encoding_.utf16 || NeedsIniTextDecoded(conversion)
                               ? ConvertDecodedValue(conversion, value, place, into)
                               : conversion.function->Call(value, lineHoldsNul_, place, into);
    if (!converted) CountRefused(conversion, !value.empty());
    return converted;
  }

  void CountRefused(Conversion& conversion, bool nonEmpty) {
    ++conversion.refused;
    if (!nonEmpty) return;
    ++conversion.nonEmptyRefused;
    if (conversion.nonEmptyRefused == kFirstValuesJudged &&
        conversion.refused == conversion.values && stop_.conversion == nullptr) {
      stop_.conversion = &conversion;
    }
  }

  // Whether a UTF-8 output needs the plug-in's output decoded: a text from a
  // UTF-16 INI file comes in Windows-1252.
  bool NeedsIniTextDecoded(const Conversion& conversion) const {
    if (encoding_.windows1252 || iniText_ != IniTextEncoding::kWindows1252) return false;
    const FunctionFacts* facts = conversion.function->facts();
    return facts == nullptr || facts->givesIniText;
  }

  // Kept out of the way of the byte logs' loop, which is the common one.
  [[gnu::noinline]] bool ConvertDecodedValue(const Conversion& conversion, std::string_view value,
                                             const InputPlace& place, OutputText& into) {
    // The plug-in takes and gives Windows-1252 for a UTF-16 log.
    const std::string_view input =
        encoding_.utf16 ? pluginInput_.assign(Utf8ToWindows1252(value)) : value;
    pluginOutput_.Clear();
    if (!conversion.function->Call(input, lineHoldsNul_, place, pluginOutput_)) return false;
    const FunctionFacts* facts = conversion.function->facts();
    const bool iniText = facts == nullptr || facts->givesIniText;
    recoded_.clear();
    if (iniText) {
      AppendIniTextAsUtf8(recoded_, pluginOutput_.view(), iniText_);
    } else {
      // Bytes of the input, in Windows-1252 for a UTF-16 log.
      AppendWindows1252AsUtf8(recoded_, pluginOutput_.view());
    }
    into.Append(recoded_);
    return true;
  }

  // Appends `line` to `written` with the field of each conversion converted.
  void ConvertColumns(std::string_view line, const InputPlace& place, OutputText& written) {
    std::size_t copied = 0;      // the bytes of `line` that `written` holds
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
      written.Append(line.substr(copied, field.begin - copied));
      ConvertFoundField(conversion, line, field, place, written);
      copied = field.end;
      if (field.end == line.size()) {
        // The last field: the line has no field after it.
        missing = ColumnField{.columns = conversion.column};
      }
      fieldBegin = field.end + 1;
      fieldNumber = conversion.column + 1;
    }
    written.Append(line.substr(copied));
  }

  [[gnu::noinline]] void ReportMissing(Conversion& conversion, const ColumnField& field,
                                       const InputPlace& place) {
    ++conversion.values;
    CountRefused(conversion, true);
    if (!diagnostics_.ShowsRefusal()) return;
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

  // A line too long to hold in memory gives an empty output line, and each
  // of its values counts as refused.
  [[gnu::noinline]] void RefuseUnheld(const LineReader::Line& line, const InputPlace& place) {
    for (Conversion& conversion : conversions_) {
      ++conversion.values;
      CountRefused(conversion, true);
    }
    if (!diagnostics_.ShowsRefusal()) return;
    std::string& message = diagnostics_.Begin(place).append("the line (");
    AppendNumber(message, line.unheldBytes);
    message.append(" bytes) is too long to hold in memory: not converted");
    diagnostics_.End();
  }

  void WriteOut() {
    if (encoding_.utf16) {
      recoded_.clear();
      AppendAsUtf16(recoded_, written_.view(), encoding_.bigEndian);
      out_.text().Append(recoded_);
    }
    out_.Commit();
  }

  std::vector<Conversion>& conversions_;
  const char separator_;
  const IniTextEncoding iniText_;
  MessageLines& diagnostics_;
  OutputBuffer& out_;
  LineEncoding encoding_;
  // Which way the lines of the log take: the first two are the common ones,
  // kept short.
  enum class LineKind { kPlainValue, kOneColumn, kOther };
  LineKind lineKind_ = LineKind::kOther;
  bool lineHoldsNul_ = false;
  EarlyStop stop_;
  // Reused from line to line.
  OutputText written_;        // what a line of a UTF-16 log gives, before its encoding
  std::string value_;         // a quoted field's value
  OutputText unquotedValue_;  // any other field's, with its NUL
  std::string pluginInput_;
  OutputText pluginOutput_;
  std::string recoded_;  // a text on its way to another encoding, or quoted
};

// The functions and conversions a command asks for, and the converter that
// applies them. A converter keeps state from line to line: the reading
// thread has one, and each worker thread its own.
class Converting {
 public:
  Converting(const host::PluginApi& api, const CommandLine& command, IniTextEncoding iniText,
             MessageLines& messages, OutputBuffer& out)
      : functions_(FunctionsCalled(api, command, messages)),
        conversions_(ConversionsAsked(command)),
        converter_(conversions_, command.separator, iniText, messages, out) {}

  std::vector<Conversion>& conversions() { return conversions_; }
  LineConverter& converter() { return converter_; }

 private:
  // One PluginFunction per identifier, shared by the columns that call it.
  static std::vector<std::unique_ptr<PluginFunction>> FunctionsCalled(const host::PluginApi& api,
                                                                      const CommandLine& command,
                                                                      MessageLines& messages) {
    const std::vector<std::string_view> ids = CalledFunctions(command);
    std::vector<std::unique_ptr<PluginFunction>> functions;
    functions.reserve(ids.size());
    for (const std::string_view id : ids) {
      functions.push_back(std::make_unique<PluginFunction>(api, id, messages));
    }
    return functions;
  }

  std::vector<Conversion> ConversionsAsked(const CommandLine& command) const {
    const auto functionCalled = [this](std::string_view id) {
      return std::ranges::find_if(functions_, [id](const auto& f) { return f->id() == id; })->get();
    };
    std::vector<Conversion> conversions;
    if (command.columns.empty()) conversions.push_back({0, functions_.front().get()});
    for (const ColumnConversion& column : command.columns) {
      conversions.push_back({column.column, functionCalled(column.functionId)});
    }
    return conversions;
  }

  const std::vector<std::unique_ptr<PluginFunction>> functions_;
  std::vector<Conversion> conversions_;
  LineConverter converter_;
};

// What a line of a log becomes, on whichever thread converts it.
[[gnu::always_inline]] inline void ConvertLogLine(LineConverter& converter,
                                                  const LineReader::Line& line,
                                                  std::string_view log, bool header) {
  if (header && line.number == 1) {
    converter.PassThrough(line);
  } else {
    converter.ConvertLine(line, LinePlace{log, line.number});
  }
}

using MakeConverting = std::function<std::unique_ptr<Converting>(MessageLines&, OutputBuffer&)>;

// Consecutive lines of one log, converted together on a worker thread, and
// what the worker made of them.
struct Block {
  std::string_view log;  // as LinePlace names it
  LineEncoding encoding;
  bool header = false;          // the log's first line passes through
  std::size_t linesBefore = 0;  // in the log
  std::size_t lines = 0;
  std::string decoded;          // the lines, as LineReader::NextLines gives them
  std::uint64_t bytesRead = 0;  // of all the logs, once its last line was read
  // What the worker made of the lines.
  OutputText output;
  std::string messages;            // whole lines
  std::vector<Conversion> counts;  // the block's own, conversion by conversion
};

// A worker thread's converter, and what it writes to.
class BlockConverter {
 public:
  BlockConverter(const MakeConverting& make, const std::atomic<bool>& allHeldBack)
      : messages_(allHeldBack), converting_(make(messages_, output_)) {}

  // Converts the lines of `block` into its output, messages and counts.
  void Convert(Block& block) {
    LineConverter& converter = converting_->converter();
    converter.UseEncoding(block.encoding);
    LineReader lines(std::move(block.decoded), block.linesBefore);
    while (const auto line = lines.Next()) {
      ConvertLogLine(converter, *line, block.log, block.header);
    }
    std::swap(block.output, output_.text());
    output_.text().Clear();
    block.messages.swap(messages_.lines());
    messages_.lines().clear();
    std::vector<Conversion>& counted = converting_->conversions();
    block.counts.assign(counted.begin(), counted.end());
    for (Conversion& conversion : counted) conversion.ClearCounts();
  }

 private:
  OutputBuffer output_;
  BlockMessages messages_;
  std::unique_ptr<Converting> converting_;
};

void WriteOutEverything(OutputBuffer& out, Diagnostics& diagnostics) {
  out.Flush();
  diagnostics.WriteOut();
}

// Whether reading `source` may wait for a writer: it holds nothing that can
// be read at once.
bool MayWait(std::streambuf& source) {
  try {
    return source.in_avail() <= 0;
  } catch (...) {
    return true;  // the read that follows reports the failure
  }
}

// The lines of the logs converted on worker threads. The reading thread cuts
// them into blocks, and takes the blocks back in the logs' order to write
// their outputs, pass their messages on and add up their counts, so that
// everything comes out as if it had converted each line itself.
//
// Only once every conversion has converted a value: until then the run may
// stop early, which the reading thread judges line by line.
class ThreadedLines {
 public:
  // `converting`: the reading thread's, whose counts are the run's.
  ThreadedLines(std::size_t threads, const MakeConverting& make, bool header,
                Converting& converting, OutputBuffer& out, Diagnostics& diagnostics,
                ProgressLine* progress, std::uint64_t& values)
      : header_(header),
        converting_(converting),
        out_(out),
        diagnostics_(diagnostics),
        progress_(progress),
        values_(values),
        mostOutstanding_(4 * threads),
        converters_(MakeConverters(threads, make, allHeldBack_)),
        workers_(threads, [this](std::size_t thread, Block& block) {
          converters_[thread]->Convert(block);
        }) {}

  // Converts the lines of `reader` that follow the first `linesBefore`, all
  // of them written out in order when it returns, unless the output failed.
  void ConvertLog(LineReader& reader, std::string_view log, std::size_t linesBefore,
                  std::uint64_t bytesOfEarlierLogs) {
    log_ = log;
    encoding_ = EncodingOf(reader);
    linesBefore_ = linesBefore;
    while (!out_.failed()) {
      if (const auto lines = reader.NextLines()) {
        Add(*lines, bytesOfEarlierLogs + reader.bytesRead());
      } else if (const auto line = reader.Next()) {
        ConvertHere(*line, bytesOfEarlierLogs + reader.bytesRead());
      } else {
        break;
      }
    }
    TakeBackAll();
  }

  // Before the reader reads again: what it has read goes to the workers, and
  // when the read may wait, its outputs and messages go out first, as the
  // lines of a live log must.
  void BeforeReading(std::streambuf& source) {
    HandOut();
    if (!MayWait(source)) return;
    TakeBackAll();
    WriteOutEverything(out_, diagnostics_);
  }

 private:
  static constexpr std::size_t kFullBlockBytes = 64 * 1024;

  static std::vector<std::unique_ptr<BlockConverter>> MakeConverters(
      std::size_t threads, const MakeConverting& make, const std::atomic<bool>& allHeldBack) {
    std::vector<std::unique_ptr<BlockConverter>> converters;
    for (std::size_t thread = 0; thread < threads; ++thread) {
      converters.push_back(std::make_unique<BlockConverter>(make, allHeldBack));
    }
    return converters;
  }

  void Add(const LineReader::Lines& lines, std::uint64_t bytesRead) {
    if (!block_) block_ = NewBlock();
    block_->decoded.append(lines.decoded);
    block_->lines += lines.count;
    block_->bytesRead = bytesRead;
    linesBefore_ += lines.count;
    if (block_->decoded.size() >= kFullBlockBytes) HandOut();
  }

  // A line too long to hold in memory, which the reader hands out alone:
  // converted on this thread, after the lines before it.
  void ConvertHere(const LineReader::Line& line, std::uint64_t bytesRead) {
    TakeBackAll();
    ConvertLogLine(converting_.converter(), line, log_, header_);
    if (progress_) progress_->Update(++values_, bytesRead);
    linesBefore_ = line.number;
  }

  std::unique_ptr<Block> NewBlock() const {
    auto block = std::make_unique<Block>();
    block->log = log_;
    block->encoding = encoding_;
    block->header = header_;
    block->linesBefore = linesBefore_;
    return block;
  }

  void HandOut() {
    if (!block_) return;
    workers_.HandOut(std::move(block_));
    while (std::unique_ptr<Block> block = workers_.TakeBackOldest(false)) Merge(*block);
    // The reader stays a few blocks ahead, no more.
    while (workers_.outstanding() >= mostOutstanding_) Merge(*workers_.TakeBackOldest(true));
  }

  void TakeBackAll() {
    HandOut();
    while (std::unique_ptr<Block> block = workers_.TakeBackOldest(true)) Merge(*block);
  }

  // What the reading thread would have done with the block's lines. Nothing
  // more is written once the output has failed.
  void Merge(const Block& block) {
    if (out_.failed()) return;
    out_.text().Append(block.output.view());
    out_.Commit();
    PassOnMessages(block.messages);
    std::vector<Conversion>& totals = converting_.conversions();
    for (std::size_t index = 0; index < totals.size(); ++index) {
      totals[index].AddCounts(block.counts[index]);
    }
    if (progress_) {
      for (std::size_t line = 0; line < block.lines; ++line) {
        progress_->Update(++values_, block.bytesRead);
      }
    }
  }

  void PassOnMessages(std::string_view lines) {
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      if (diagnostics_.ShowsRefusal()) {
        diagnostics_.Line(lines.substr(0, end));
      } else {
        allHeldBack_.store(true, std::memory_order_relaxed);
      }
      lines.remove_prefix(end + 1);
    }
  }

  const bool header_;
  Converting& converting_;
  OutputBuffer& out_;
  Diagnostics& diagnostics_;
  ProgressLine* const progress_;
  std::uint64_t& values_;
  const std::size_t mostOutstanding_;
  std::string_view log_;
  LineEncoding encoding_;
  std::size_t linesBefore_ = 0;   // the lines of the log handed out so far
  std::unique_ptr<Block> block_;  // being filled
  std::atomic<bool> allHeldBack_ = false;
  const std::vector<std::unique_ptr<BlockConverter>> converters_;
  InOrderWorkers<Block> workers_;  // last: its threads stop before the rest goes
};

// A log to read: standard input or an opened file.
struct Log {
  std::string_view name;  // empty for standard input
  std::streambuf* source = nullptr;
  std::optional<std::uintmax_t> size;  // known for a regular file
  bool pipe = false;
};

// The files a command names, opened before any is read, so that a wrong name
// stops the run before anything is converted.
class OpenedLogs {
 public:
  // Returns an empty text, or why a file cannot be opened.
  std::string Open(const CommandLine& command, std::istream& in, const StandardStreams& streams) {
    for (const std::string_view name : command.logs) {
      if (name == kStandardInput) {
        logs_.push_back({{}, in.rdbuf(), streams.inputSize, streams.inputIsPipe});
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
      logs_.push_back({name, &file.buffer, size, std::filesystem::is_fifo(path, ignored)});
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

// The last lines of a run in which anything was refused: the counts, one
// line per column with --column.
void ReportRefusals(const std::vector<Conversion>& conversions, Diagnostics& diagnostics) {
  for (const Conversion& conversion : conversions) {
    if (conversion.refused == 0) continue;
    std::string& message = diagnostics.Begin();
    if (conversion.column != 0) {
      message.append("column ");
      AppendNumber(message, conversion.column);
      message.append(" (").append(EscapedForMessage(conversion.function->id())).append("): ");
    }
    AppendNumber(message, conversion.refused);
    message.append(" of ");
    AppendNumber(message, conversion.values);
    message.append(conversion.values == 1 ? " value refused" : " values refused");
    diagnostics.End();
  }
}

// Why the run stopped early, and what to look at.
void ReportEarlyStop(const EarlyStop& stop, char separator, Diagnostics& diagnostics) {
  const Conversion& conversion = *stop.conversion;
  std::string& message = diagnostics.Begin().append("stopped: the first ");
  AppendNumber(message, kFirstValuesJudged);
  message.append(" values");
  if (conversion.column != 0) {
    message.append(" of column ");
    AppendNumber(message, conversion.column);
  }
  message.append(" that are not empty were all refused: ");
  message.append(conversion.column != 0 ? "the column, the separator or the function"
                                        : "the function");
  message.append(" is likely wrong. ").append(EscapedForMessage(conversion.function->id()));
  if (const FunctionFacts* facts = conversion.function->facts()) {
    message.append(" takes ").append(facts->takes);
  } else {
    message.append(" refused them all");
  }
  message.append("; the first line is ").append(stop.firstLine);
  if (conversion.column != 0) {
    message.append(", ");
    AppendNumber(message, stop.firstLineFields);
    message.append(stop.firstLineFields == 1 ? " field" : " fields");
    message.append(" separated by ").append(QuotedForMessage(std::string_view(&separator, 1)));
  }
  diagnostics.End();
}

int StatusAfter(const std::vector<Conversion>& conversions) {
  const bool anyRefused =
      std::ranges::any_of(conversions, [](const Conversion& c) { return c.refused != 0; });
  return anyRefused ? kSomeRefused : kAllConverted;
}

void ConvertArguments(LineConverter& converter, std::span<const std::string_view> inputs) {
#if defined(_WIN32)
  // The command line came as UTF-16 (made UTF-8 by main); the plug-in takes
  // Windows-1252, as from a UTF-16 log, and its outputs are written as it
  // gives them.
  converter.UseEncoding({.windows1252 = true});
#endif
  for (const std::string_view input : inputs) {
#if defined(_WIN32)
    const std::string bytes = Utf8ToWindows1252(input);
#else
    const std::string bytes(input);  // NUL-terminated for the plug-in
#endif
    converter.ConvertLine({.text = bytes, .holdsNul = bytes.find('\0') != std::string::npos},
                          std::nullopt);
  }
}

// The readers of the logs, each with its encoding known: the encodings are
// compared before anything is written.
struct LogReader {
  const Log* log;
  std::unique_ptr<LineReader> reader;
};

// The encoding of the run, which every log that holds anything must share;
// the problem otherwise.
std::string DifferentEncodings(const std::vector<LogReader>& readers) {
  const LogReader* first = nullptr;
  for (const LogReader& reading : readers) {
    if (reading.reader->bytesRead() == 0) continue;  // an empty log has none
    if (first == nullptr) {
      first = &reading;
    } else if (EncodingOf(*reading.reader) != EncodingOf(*first->reader)) {
      const auto name = [](const Log& log) {
        return log.name.empty() ? std::string("standard input") : std::string(log.name);
      };
      return name(*reading.log) + " is " + std::string(EncodingName(EncodingOf(*reading.reader))) +
             " but " + name(*first->log) + " is " +
             std::string(EncodingName(EncodingOf(*first->reader))) +
             ": one output takes one encoding; convert the logs to one, or run zqwfmt on each";
    }
  }
  return {};
}

// Logs smaller than this are converted before threads would have started.
constexpr std::uintmax_t kLeastThreadedBytes = 1024 * 1024;
// Past this many, threads mostly wait for the reading thread.
constexpr std::size_t kMostDefaultThreads = 8;

// How many threads convert the lines: as the command says, or by default
// every core up to kMostDefaultThreads for large files and pipes, and one
// for small files and what is typed on a terminal, which gain nothing.
std::size_t ConvertingThreads(const CommandLine& command, const OpenedLogs& opened) {
  if (command.jobs) return *command.jobs == 0 ? UsableCores() : *command.jobs;
  bool anyPipe = false;
  std::uintmax_t bytes = 0;
  for (const Log& log : opened.logs()) {
    if (!log.pipe && !log.size) return 1;
    anyPipe = anyPipe || log.pipe;
    bytes += log.size.value_or(0);
  }
  if (!anyPipe && bytes < kLeastThreadedBytes) return 1;
  return std::min(UsableCores(), kMostDefaultThreads);
}

// Whether the run can no longer stop early: every conversion has converted
// a value.
bool EveryConversionConverted(const std::vector<Conversion>& conversions) {
  return std::ranges::all_of(conversions, [](const Conversion& c) { return c.refused < c.values; });
}

// Converts the lines of `reader` on this thread, one by one, until its end,
// an early stop or a failed output; with `untilThreadsMayTakeOver`, only until
// every conversion has converted a value, and then gives that line's number.
// A function of its own: the loop over the lines stays short.
std::optional<std::size_t> ConvertLinesHere(LineReader& reader, Converting& converting,
                                            std::string_view log, bool header,
                                            bool untilThreadsMayTakeOver, OutputBuffer& out,
                                            ProgressLine* progress, std::uint64_t& values,
                                            std::uint64_t bytesOfEarlierLogs) {
  LineConverter& converter = converting.converter();
  while (const auto line = reader.Next()) {
    ConvertLogLine(converter, *line, log, header);
    if (progress) progress->Update(++values, bytesOfEarlierLogs + reader.bytesRead());
    if (out.failed() || converter.stopped()) break;
    if (untilThreadsMayTakeOver && EveryConversionConverted(converting.conversions())) {
      return line->number;
    }
  }
  return std::nullopt;
}

int ConvertLogs(Converting& converting, const MakeConverting& makeConverting,
                const CommandLine& command, std::istream& in, OutputBuffer& out,
                Diagnostics& diagnostics, const StandardStreams& streams) {
  OpenedLogs opened;
  if (const std::string problem = opened.Open(command, in, streams); !problem.empty()) {
    diagnostics.Message(problem);
    return kCannotRun;
  }
  LineConverter& converter = converting.converter();
  std::size_t threads = ConvertingThreads(command, opened);
  // Started once the run can no longer stop early.
  std::optional<ThreadedLines> threaded;
  std::vector<LogReader> readers;
  for (const Log& log : opened.logs()) {
    // What is converted, and what was said of it, is written out before a
    // reader waits for a writer.
    const auto beforeWaiting = [&threaded, &out, &diagnostics, source = log.source] {
      if (threaded) {
        threaded->BeforeReading(*source);
      } else {
        WriteOutEverything(out, diagnostics);
      }
    };
    auto& reading =
        readers.emplace_back(&log, std::make_unique<LineReader>(*log.source, beforeWaiting));
    reading.reader->DecideEncoding();
  }
  if (const std::string problem = DifferentEncodings(readers); !problem.empty()) {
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
  bool markWritten = false;
  for (const LogReader& reading : readers) {
    LineReader& reader = *reading.reader;
    const std::string_view name = reading.log->name;
    // The output begins with the mark of the first log that holds anything.
    if (!markWritten && reader.bytesRead() != 0) {
      out.text().Append(reader.mark());
      markWritten = true;
    }
    converter.UseEncoding(EncodingOf(reader));
    std::size_t linesBefore = 0;  // converted here, before threads took over
    if (!threaded) {
      const auto convertHere = [&](bool untilThreadsMayTakeOver) {
        return ConvertLinesHere(reader, converting, name, command.header, untilThreadsMayTakeOver,
                                out, progress, values, bytesOfEarlierLogs);
      };
      if (const auto lastLineHere = convertHere(threads > 1)) {
        try {
          threaded.emplace(threads, makeConverting, command.header, converting, out, diagnostics,
                           progress, values);
          linesBefore = *lastLineHere;
        } catch (const std::system_error&) {
          threads = 1;  // the system starts no more threads: this one converts on
          convertHere(false);
        }
      }
    }
    if (threaded) threaded->ConvertLog(reader, name, linesBefore, bytesOfEarlierLogs);
    if (progress) progress->Clear();
    if (out.failed()) break;
    if (const EarlyStop* stop = converter.stopped()) {
      out.Flush();
      ReportEarlyStop(*stop, command.separator, diagnostics);
      return kCannotRun;
    }
    if (reader.failed()) {
      out.Flush();
      diagnostics.Message("cannot read " +
                          (name.empty() ? std::string("standard input") : std::string(name)));
      return kCannotRun;
    }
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
  diagnostics.LimitRefusals(command.maxMessages);
  OutputBuffer output(out);
  const IniTextEncoding iniText = IniTextEncodingBeside(path);
  Converting converting(plugin.api(), command, iniText, diagnostics, output);
  if (command.action == Action::kConvertArguments) {
    ConvertArguments(converting.converter(), command.arguments);
  } else {
    const MakeConverting makeConverting = [&](MessageLines& messages, OutputBuffer& into) {
      return std::make_unique<Converting>(plugin.api(), command, iniText, messages, into);
    };
    const int status =
        ConvertLogs(converting, makeConverting, command, in, output, diagnostics, streams);
    if (status != kAllConverted) return status;
  }
  output.Flush();
  ReportRefusals(converting.conversions(), diagnostics);
  return StatusAfter(converting.conversions());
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
