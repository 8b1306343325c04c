/*
 * Gathers what can be known of a loaded plug-in and its INI file into an Explanation, then prints
 * it. Explain works out the INI path from the plug-in's path, lets InspectIniFile read the file,
 * and hands the same bytes to ExplainValue for each row of kConfiguredValues. There the value
 * found in the bytes is set beside the output of a real call to the plug-in, and AddValueWarnings
 * compares the two once all rows are filled. A file that is missing or unreadable becomes a fact
 * or a warning, and the calls are still made. WriteExplanation only formats what was gathered.
 */
#include "explain.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <ostream>
#include <system_error>
#include <utility>

#include "config.h"
#include "host_paths.h"
#include "ini_file.h"
#include "ini_reader.h"
#include "library_identity.h"
#include "message_text.h"
#include "plugin_call.h"

namespace zqw::zqwfmt {
namespace {

// The values the plug-in reads, as its manual lists them, each with a call
// whose output shows the value in use: an out-of-range day gives the date
// error label itself, and zero durations fill each template with zeros.
struct ConfiguredValue {
  std::string_view section;
  std::string_view key;
  std::string_view function;
  // Passed to the function as text: "320112" is day 32, month 01, year 12, so no valid date can
  // come of it.
  std::string_view input;
};
// The date row must stay first: AddValueWarnings takes the first explained value for the date
// error label. The order is also that of the printed report.
constexpr std::array kConfiguredValues = {
    ConfiguredValue{"CONFIGURATION", "Date.ErrorLabel", "API_DATE_from_JJMMAA_BCD", "320112"},
    ConfiguredValue{"API_TEMPS_ECOULE_7OCTETS", "Label", "API_TEMPS_ECOULE_7OCTETS",
                    "00000000000000"},
    ConfiguredValue{"API_TEMPS_JJHHMMSS_4OCTETS", "Label", "API_TEMPS_JJHHMMSS_4OCTETS",
                    "00000000"},
    ConfiguredValue{"API_MIN_SEC_2OCTETS", "Label", "API_MIN_SEC_2OCTETS", "0000"},
};

// Changes only A to Z, whatever the locale; bytes of accented letters stay as they are, so two
// names that differ in the case of such a letter do not match.
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The first line of `bytes` after a UTF-8 mark, if it is a section header
// as it would be without the mark: the name between '[' and the last ']'.
std::optional<std::string> HeaderAfterUtf8Mark(std::string_view bytes) {
  if (EncodingOf(bytes) != IniEncoding::kAnsiAfterUtf8Mark) return std::nullopt;
  // The three bytes skipped are the mark, which EncodingOf has just confirmed. Without a line end,
  // npos - 3 is still a huge count, which substr cuts to the rest of the text. For the mark, "[A]"
  // and a line end, the end is found at 6 and 3 bytes are taken.
  std::string_view line = bytes.substr(3, bytes.find_first_of("\r\n") - 3);
  // A line of blanks only gives npos; the minimum turns that into removing the whole line, which
  // then fails the test for '['.
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  const std::size_t close = line.rfind(']');
  if (!line.starts_with('[') || close == std::string_view::npos) return std::nullopt;
  // Since the line starts with '[', the ']' is at index 1 or later and the length cannot wrap
  // below zero. "[]" gives an empty name, which still counts as a header.
  std::string_view name = line.substr(1, close - 1);
  name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
  // For "CONF  " the last non-blank is at 3, so 6 - 4 = 2 characters go. For an empty name npos +
  // 1 wraps to 0 and nothing is removed.
  name.remove_suffix(name.size() - std::min(name.find_last_not_of(" \t") + 1, name.size()));
  return std::string(name);
}

// On a case-sensitive file system, a file beside the expected one whose name
// differs only in case: the DLL, on Windows, would read it.
std::optional<std::string> NameDifferingInCase(const std::filesystem::path& expected) {
#if defined(_WIN32)
  (void)expected;
  return std::nullopt;
#else
  std::error_code error;
  const std::string wanted = AsciiLower(expected.filename().string());
  // If the folder cannot be opened, the iterator starts at its end and the result is no name. With
  // several candidates the first in directory order wins, and that order is not specified.
  for (const auto& entry : std::filesystem::directory_iterator(expected.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (AsciiLower(name) == wanted) return name;
  }
  return std::nullopt;
#endif
}

// The file's bytes that the reader takes, and one more that tells a file
// past the limit.
std::optional<std::string> ReadIniBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  std::string block(platform::kIniReadBlockSize, '\0');
  // The test is "<=" so that a file of exactly the limit gets one more read, which finds nothing
  // and leaves the size at the limit; a longer file goes past it, by up to a block. The count of
  // bytes is tested rather than the stream, because a short last block sets the fail bit though
  // its bytes are good.
  while (bytes.size() <= platform::kIniReadLimit &&
         in.read(block.data(), static_cast<std::streamsize>(block.size())).gcount() > 0) {
    bytes.append(block, 0, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end sets the fail and end bits on every file, so only the bad bit tells of a read
  // error.
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> FindValue(std::string_view bytes, const ConfiguredValue& configured) {
  IniValueSearch search(configured.section, configured.key);
  // The cut drops what the last block brought in past the limit, so a value that lies there counts
  // as not found.
  search.Feed(bytes.substr(0, platform::kIniReadLimit));
  return search.Finish();
}

std::string Bracketed(std::string_view section, std::string_view key) {
  std::string text = "[";
  text.append(section).append("] ").append(key);
  return text;
}

// Called only when no value was found. The tests run from the broadest cause to the narrowest, and
// each message holds only because the earlier causes were ruled out: with no INI path, for
// instance, `exists` is false as well.
std::string WhyDefault(const Explanation& facts, std::string_view bytes,
                       const ConfiguredValue& configured) {
  if (facts.ini.path.empty()) return "the default: " + facts.ini.noFileBecause;
  if (!facts.exists) return "the default: there is no INI file";
  if (!facts.readable) return "the default: the INI file cannot be read";
  const std::optional<std::string> header = HeaderAfterUtf8Mark(bytes);
  // The mark is blamed only for the section it hides. A marked [configuration] explains a missing
  // Date.ErrorLabel, but not a missing Label of another section, which gets the general message
  // below.
  if (header && AsciiLower(*header) == AsciiLower(configured.section)) {
    return "the default: the header [" + *header +
           "] on line 1 follows a UTF-8 mark, which Windows reads as part of the line";
  }
  return "the default: the file has no key " + std::string(configured.key) + " in a section [" +
         std::string(configured.section) + "]";
}

// Needs a non-empty INI path. Each early return leaves the later facts at their defaults and
// `bytes` empty, and ExplainValue relies on `readable` to know whether the bytes mean anything.
void InspectIniFile(Explanation& facts, std::string& bytes) {
  const std::filesystem::path path = host::PathFromArgument(facts.ini.path);
  std::error_code error;
  facts.exists = std::filesystem::exists(path, error);
  if (!facts.exists) {
    if (const auto other = NameDifferingInCase(path)) {
      facts.warnings.push_back("there is no " + path.filename().string() + ", but there is " +
                               *other +
                               ": Linux file names are case-sensitive (Windows' are not); "
                               "rename it to " +
                               path.filename().string());
    }
    return;
  }
  facts.size = std::filesystem::file_size(path, error);
  std::optional<std::string> read = ReadIniBytes(path);
  // On Linux a folder can be opened as a stream, so a successful open does not prove that there is
  // a file to read.
  facts.readable = read.has_value() && !std::filesystem::is_directory(path, error);
  if (!facts.readable) {
    facts.warnings.push_back(
        "the INI file cannot be read (a folder, or no read permission): make it a file that the "
        "plug-in's user may read");
    return;
  }
  bytes = std::move(*read);
  facts.encoding = EncodingOf(bytes);
  if (HeaderAfterUtf8Mark(bytes)) {
    facts.warnings.push_back(
        "the file begins with a UTF-8 mark and a section header on line 1: Windows reads no "
        "header there; save the file as ANSI or as UTF-16 LE (\"Unicode\"), or leave line 1 "
        "empty");
  }
  if (facts.encoding == IniEncoding::kAnsiAfterUtf16BigEndianMark) {
    facts.warnings.push_back(
        "the file is UTF-16 BE, which Windows does not read as Unicode: save it as UTF-16 LE "
        "(\"Unicode\") or as ANSI");
  }
  // ReadIniBytes stops soon after the limit, so this size shows only that the file is longer, not
  // by how much; the full length is in `facts.size`.
  if (bytes.size() > platform::kIniReadLimit) {
    facts.warnings.push_back(
        "the file is larger than 64 MiB: the Linux plug-in reads only its first 64 MiB (the DLL "
        "reads it all); keep the values near its start, or make the file smaller");
  }
}

// Gets the value in two independent ways: from the bytes by this tool's own search, and from the
// plug-in by a call. Neither is adjusted to the other, so that a difference between them stays
// visible.
ExplainedValue ExplainValue(const Explanation& facts, std::string_view bytes,
                            const host::PluginLibrary& plugin, const ConfiguredValue& configured) {
  ExplainedValue value;
  value.section = configured.section;
  value.key = configured.key;
  if (facts.readable) value.fileValue = FindValue(bytes, configured);
  // An absent value and an empty one are different cases: the first falls back to a default, the
  // second is a value that the file does give.
  if (!value.fileValue) {
    value.why = WhyDefault(facts, bytes, configured);
  } else if (value.fileValue->empty()) {
    value.why = "the INI file: an empty value, read again on each call until it is filled in";
  } else {
    value.why = "the INI file";
  }
  value.call = std::string(configured.function) + ' ' + std::string(configured.input);
  // Made even when there is no INI file, since the output then shows the default in use. It stays
  // empty when the call returns no output, which the report prints as "no output".
  value.output =
      host::CaptureCall(plugin.api(), configured.function, configured.input).result.output;
  return value;
}

// Must run after all values are explained: it reads their file values and outputs, and front()
// needs at least one element.
void AddValueWarnings(Explanation& facts) {
  for (const ExplainedValue& value : facts.values) {
    // In "Label=AB ; note" the whole "AB ; note" is the value, so a ';' at any position is
    // reported.
    if (value.fileValue && value.fileValue->find(';') != std::string::npos) {
      facts.warnings.push_back("the value of " + Bracketed(value.section, value.key) +
                               " holds a ';': a comment begins only at the start of a line, so "
                               "all after it is part of the value; move the note to a line of "
                               "its own");
    }
  }
  // The date error label is what its call returns: where that is not what
  // Windows reads from the file, this system's reader differs from Windows'.
  const ExplainedValue& date = facts.values.front();
  // The fallback applies only when the key is absent; an empty value in the file is expected back
  // as an empty text.
  const std::string expected = date.fileValue.value_or(std::string(kUndefinedLabel));
  if (date.output && *date.output != expected) {
    facts.warnings.push_back("the plug-in gives " + QuotedForMessage(*date.output) + " for " +
                             Bracketed(date.section, date.key) + ", where Windows reads " +
                             QuotedForMessage(expected) +
                             " from the file: this system reads INI files otherwise than Windows "
                             "(wine decodes a UTF-8 mark and UTF-16 BE)");
  }
}

}  // namespace

// Works on the text alone and touches no file, so either style can be tried on any system. Exactly
// one of the two members of the result is filled.
IniLocation LocateIni(std::string_view modulePath, bool windowsStyle) {
  // Comes before the drive test, which would also turn such a path away, its first backslash being
  // at 0, but with the wrong reason.
  if (windowsStyle && modulePath.starts_with("\\\\")) {
    return {{}, "the plug-in lies on a network path, from which the DLL reads no INI file"};
  }
  // In "C:\x.dll" the first backslash is at index 2; "C:x.dll" has none and is refused. A path
  // that passes holds a separator, so the search for the last one below cannot fail.
  if (windowsStyle ? modulePath.find('\\') != 2 : !modulePath.starts_with('/')) {
    return {{}, "the plug-in's path has no drive or root, so it names no folder"};
  }
  const std::size_t lastSeparator = modulePath.rfind(windowsStyle ? '\\' : '/');
  const std::string_view fileName = modulePath.substr(lastSeparator + 1);
  // Searched in the file name only, so that a period in a folder name is not taken for it:
  // "/opt/v1.2/a.b.so" gives "a.b.so", its last period at 3, and so "/opt/v1.2/a.b.ini".
  const std::size_t lastPeriod = fileName.rfind('.');
  if (lastPeriod == std::string_view::npos) {
    return {{}, "the plug-in's file name has no period, so it names no INI file"};
  }
  return {std::string(modulePath.substr(0, lastSeparator + 1)) +
              std::string(fileName.substr(0, lastPeriod)) + ".ini",
          {}};
}

std::string_view Describe(IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::kAnsi:
      return "ANSI (Windows-1252), no byte-order mark";
    case IniEncoding::kUtf16LittleEndian:
      return "UTF-16 LE (mark FF FE): Unicode, each value converted to Windows-1252";
    case IniEncoding::kAnsiAfterUtf8Mark:
      return "ANSI (Windows-1252): a UTF-8 mark is no mark to Windows, but three bytes of line 1; "
             "values pass as their bytes";
    case IniEncoding::kAnsiAfterUtf16BigEndianMark:
      return "ANSI (Windows-1252): FE FF (UTF-16 BE) is no mark to Windows, and its NUL bytes "
             "leave no name readable";
  }
  return {};
}

Explanation Explain(const host::PluginLibrary& plugin, const std::filesystem::path& path) {
  Explanation facts;
  // The INI file is looked for beside the file that was really loaded; the path asked for serves
  // only when the loader reports none.
  facts.plugin = plugin.loadedPath().empty() ? path : plugin.loadedPath();
  facts.version = plugin.version();
  const std::optional<host::LibraryIdentity> identity = host::IdentifyLibrary(facts.plugin);
  if (identity && identity->kind) facts.kind = host::Describe(*identity->kind);
#if defined(_WIN32)
  constexpr bool kWindowsStyle = true;
#else
  constexpr bool kWindowsStyle = false;
#endif
  facts.ini = LocateIni(host::PathForMessage(facts.plugin), kWindowsStyle);
  if (facts.ini.path.empty()) {
    facts.warnings.push_back(facts.ini.noFileBecause + ": copy the plug-in to a local folder");
  }
  // Read once and shared by all the values; it stays empty when there is no INI file or it cannot
  // be read.
  std::string bytes;
  if (!facts.ini.path.empty()) InspectIniFile(facts, bytes);
  for (const ConfiguredValue& configured : kConfiguredValues) {
    facts.values.push_back(ExplainValue(facts, bytes, plugin, configured));
  }
  AddValueWarnings(facts);
  return facts;
}

void WriteExplanation(const Explanation& facts, std::ostream& out) {
  out << "plug-in:   " << host::PathForMessage(facts.plugin) << '\n'
      << "  version:   " << (facts.version.empty() ? "none in the file" : facts.version) << '\n'
      << "  built for: " << (facts.kind.empty() ? "unknown" : facts.kind) << '\n';
  if (facts.ini.path.empty()) {
    out << "INI file:  none: " << facts.ini.noFileBecause << '\n';
  } else {
    out << "INI file:  " << facts.ini.path << '\n'
        << "  exists:    " << (facts.exists ? "yes" : "no") << '\n';
    // Without a file, `readable` and `size` hold only their defaults and would mislead if printed.
    if (facts.exists) {
      out << "  readable:  " << (facts.readable ? "yes" : "no") << '\n'
          << "  size:      " << facts.size << " bytes\n";
    }
    if (facts.encoding) out << "  encoding:  " << Describe(*facts.encoding) << '\n';
  }
  for (const ExplainedValue& value : facts.values) {
    out << Bracketed(value.section, value.key) << '\n'
        << "  value:     "
        << QuotedForMessage(value.fileValue.value_or(std::string(kUndefinedLabel))) << '\n'
        << "  source:    " << value.why << '\n'
        << "  " << value.call << " gives "
        << (value.output ? QuotedForMessage(*value.output) : std::string("no output")) << '\n';
  }
  for (const std::string& warning : facts.warnings) out << "warning: " << warning << '\n';
}

}  // namespace zqw::zqwfmt
