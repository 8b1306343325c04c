// Reads a value out of the bytes of an INI file as GetPrivateProfileStringA
// reads it, so that users can carry their INI files between the Windows and
// the Linux builds. The bytes come in blocks, and pass four steps:
//   1. Decode. A file that begins with the UTF-16 LE byte-order mark is
//      Unicode and is read as UTF-16, like Windows, which parses such a file
//      before converting the value it found to the ANSI code page; no other
//      mark counts. Any other file is read byte by byte: its bytes are those of
//      the ANSI code page, which maps every byte to a character of its own and
//      back, and every character the rules look at is ASCII, so the bytes
//      parse exactly as their UTF-16 would.
//   2. Split into lines, at every CR and at every LF.
//   3. Classify each line: a section header, a key line, a key's bare name,
//      or nothing.
//   4. Match: the first section of the name asked, in it the first line of
//      the key asked; its value, converted to the ANSI code page.

#include "ini_reader.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>

#include "windows_1252.h"

namespace zqw {
namespace {

template <typename Char>
using Text = std::basic_string_view<Char>;

// ---- Step 1: decode --------------------------------------------------------

// What stands for half a UTF-16 unit at the file's end; it becomes '?' in
// the ANSI code page.
constexpr char16_t kReplacementCharacter = 0xFFFD;

std::u16string Widen(std::string_view ansi) {
  std::u16string text;
  text.reserve(ansi.size());
  for (const char byte : ansi) text += Windows1252ToUtf16(byte);
  return text;
}

std::string Narrow(std::u16string_view text) {
  std::string ansi;
  ansi.reserve(text.size());
  for (const char16_t unit : text) ansi += Utf16ToWindows1252(unit);
  return ansi;
}

// ---- Step 2: split into lines ----------------------------------------------

// Finds where the lines of one block of text end: at every CR and at every
// LF, so that a CRLF pair leaves an empty line between its two ends, which no
// rule reads. Two searches for one character each, which for bytes are
// memchr, and each part of the text is searched once for each: the next LF
// found is kept for the lines before it, so that a block of CR-only lines
// costs no more than one of LF lines.
template <typename Char>
class LineEnds {
 public:
  explicit LineEnds(Text<Char> text) : text_(text), lineFeed_(text.find(Char{'\n'})) {}

  // Where the line that begins at `start` ends, or npos if it goes on past
  // the text. `start` only grows from one call to the next.
  std::size_t From(std::size_t start) {
    if (lineFeed_ != Text<Char>::npos && lineFeed_ < start) {
      lineFeed_ = text_.find(Char{'\n'}, start);
    }
    const std::size_t carriageReturn = text_.substr(0, lineFeed_).find(Char{'\r'}, start);
    return carriageReturn != Text<Char>::npos ? carriageReturn : lineFeed_;
  }

 private:
  Text<Char> text_;
  std::size_t lineFeed_;
};

// ---- Step 3: classify each line --------------------------------------------

// The blanks trimmed around names and values: space, tab, vertical tab, form
// feed and Ctrl-Z (0x1A, the old end-of-file mark), not a non-ASCII space
// such as the no-break space.
template <typename Char>
bool IsBlank(Char c) {
  return c == Char{' '} || c == Char{'\t'} || c == Char{'\v'} || c == Char{'\f'} || c == Char{0x1A};
}

template <typename Char>
Text<Char> TrimBlanks(Text<Char> text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Windows keeps the names and values it read as NUL-terminated strings: a NUL
// byte ends one, after the blanks around it were trimmed.
template <typename Char>
Text<Char> UpToNul(Text<Char> text) {
  return text.substr(0, text.find(Char{0}));
}

// A value enclosed in one pair of matching quotes stands for what lies
// between them, blanks included; a lone quote stays.
template <typename Char>
Text<Char> StripMatchingQuotes(Text<Char> value) {
  const bool quoted = value.size() >= 2 &&
                      (value.front() == Char{'"'} || value.front() == Char{'\''}) &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

enum class LineKind { kNothing, kSection, kKey, kBareName };

template <typename Char>
struct IniLine {
  LineKind kind = LineKind::kNothing;
  Text<Char> name;   // of the section or the key
  Text<Char> value;  // of the key
};

// A section header begins with '[' and ends at the line's last ']', whatever
// follows it; a '[' without a ']' makes no header. A key line is any other
// line with an '=': the key before the first '=', the value after it. Any
// other line that is not blank is a key's name without a value, which hides
// a later line of the same key and gives the default. Comment lines need no
// rule of their own: Windows reads ";key=value" as a key named ";key", which
// no caller asks for.
template <typename Char>
IniLine<Char> ClassifyLine(Text<Char> rawLine) {
  const Text<Char> line = TrimBlanks(rawLine);
  if (line.empty()) return {};
  if (line.starts_with(Char{'['})) {
    const std::size_t close = line.rfind(Char{']'});
    if (close != Text<Char>::npos) {
      return {LineKind::kSection, UpToNul(TrimBlanks(line.substr(1, close - 1))), {}};
    }
  }
  const std::size_t equals = line.find(Char{'='});
  if (equals == Text<Char>::npos) return {LineKind::kBareName, UpToNul(line), {}};
  return {LineKind::kKey, UpToNul(TrimBlanks(line.substr(0, equals))),
          StripMatchingQuotes(UpToNul(TrimBlanks(line.substr(equals + 1))))};
}

// ---- Step 4: match ---------------------------------------------------------

template <typename Char>
Char AsciiLower(Char c) {
  return (c >= Char{'A'} && c <= Char{'Z'}) ? static_cast<Char>(c - Char{'A'} + Char{'a'}) : c;
}

// Names match without regard to the case of ASCII letters; other letters
// must match exactly.
template <typename Char>
bool EqualsIgnoringAsciiCase(Text<Char> a, Text<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string ToAnsi(std::string_view value) {
  return std::string(value);
}

std::string ToAnsi(std::u16string_view value) {
  return Narrow(value);
}

}  // namespace

IniValueSearch::IniValueSearch(std::string_view section, std::string_view key)
    : section_{std::string(TrimBlanks(section)), Widen(TrimBlanks(section))},
      key_{std::string(TrimBlanks(key)), Widen(TrimBlanks(key))},
      // The lines before the first header form a section without a name.
      inSection_(section_.ansi.empty()) {}

template <typename Char>
Text<Char> IniValueSearch::AskedName::As() const {
  if constexpr (std::is_same_v<Char, char>) {
    return ansi;
  } else {
    return wide;
  }
}

bool IniValueSearch::Feed(std::string_view bytes) {
  if (done_) return true;
  if (encoding_ == Encoding::kUndecided) {
    // The one byte-order mark Windows heeds has two bytes.
    constexpr std::size_t kMarkRoom = 2;
    const std::size_t taken = std::min(bytes.size(), kMarkRoom - partialLine_.size());
    partialLine_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (partialLine_.size() < kMarkRoom) return false;
    StartText();
  }
  FeedText(bytes);
  return done_;
}

std::optional<std::string> IniValueSearch::Finish() {
  if (encoding_ == Encoding::kUndecided) StartText();
  // A last, lone byte of UTF-16 is half a character. Windows pairs it with
  // whatever byte follows the file in its memory, which as a rule makes a
  // character the ANSI code page lacks, so '?'; the replacement character
  // gives that '?' every time, unless its line was passed over.
  if (oddByte_ && lineStart_.plan != LinePlan::kSkip) partialWideLine_ += kReplacementCharacter;
  // A last line without a line end.
  if (!done_ && !partialLine_.empty()) ReadLine(std::string_view(partialLine_));
  if (!done_ && !partialWideLine_.empty()) ReadLine(std::u16string_view(partialWideLine_));
  done_ = true;
  return value_;
}

std::optional<std::string> IniValueSearch::DecidedAnswer() const {
  // The value is set only where a line decided it.
  return value_;
}

// ---- Step 1, as the bytes come: decode --------------------------------------

// Decides the encoding from the first bytes, kept until now in partialLine_,
// and reads them, without their byte-order mark. Windows takes only the
// UTF-16 LE mark for one: a file that begins with the UTF-8 mark is an ANSI
// file whose first line begins with those three bytes, and one that begins
// with the UTF-16 BE mark is ANSI too (wine decodes both).
void IniValueSearch::StartText() {
  std::string_view first = partialLine_;
  std::size_t markLength = 0;
  if (first.starts_with("\xFF\xFE")) {
    encoding_ = Encoding::kUtf16LittleEndian;
    markLength = 2;
  } else {
    encoding_ = Encoding::kAnsi;
  }
  const std::string text(first.substr(markLength));
  partialLine_.clear();
  FeedText(text);
}

void IniValueSearch::FeedText(std::string_view bytes) {
  if (encoding_ == Encoding::kUtf16LittleEndian) {
    FeedUtf16(bytes);
  } else {
    FeedLines(bytes, partialLine_);
  }
}

void IniValueSearch::FeedUtf16(std::string_view bytes) {
  constexpr bool bigEndian = false;
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  if (oddByte_ && !bytes.empty()) {
    units += Utf16Unit(*oddByte_, bytes.front(), bigEndian);
    oddByte_.reset();
    bytes.remove_prefix(1);
  }
  for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
    units += Utf16Unit(bytes[index], bytes[index + 1], bigEndian);
  }
  if (bytes.size() % 2 != 0) oddByte_ = bytes.back();
  FeedLines(std::u16string_view(units), partialWideLine_);
}

// Reads every line that ends in `text`; of a line that goes on past it, what
// may matter waits in `partialLine`.
template <typename Char>
void IniValueSearch::FeedLines(Text<Char> text, std::basic_string<Char>& partialLine) {
  LineEnds<Char> lineEnds(text);
  for (std::size_t start = 0; !done_;) {
    const std::size_t end = lineEnds.From(start);
    if (end == Text<Char>::npos) {
      TakeLineStart(text.substr(start), partialLine);
      return;
    }
    EndLine(text.substr(start, end - start), partialLine);
    start = end + 1;
  }
}

// Takes the units of a line that goes on past the bytes read so far: each
// unit is looked at once, until the line's start shows whether it may matter;
// from then on the line is kept, or passed over up to its end.
template <typename Char>
void IniValueSearch::TakeLineStart(Text<Char> piece, std::basic_string<Char>& partialLine) {
  const Text<Char> key = inSection_ ? key_.As<Char>() : Text<Char>();
  std::size_t taken = 0;
  while (lineStart_.plan == LinePlan::kUndecided && taken < piece.size()) {
    const Char unit = piece[taken++];
    // Of a run of blanks before the line's first unit or after the key, the
    // first says all the run says: the others are passed over at once.
    const bool blankRun =
        IsBlank(unit) && (!lineStart_.begun || lineStart_.keyUnitsMatched == key.size());
    if (!TakeUndecidedUnit(unit, key, partialLine)) partialLine.clear();
    if (blankRun) {
      while (taken < piece.size() && IsBlank(piece[taken])) ++taken;
    }
  }
  if (lineStart_.plan == LinePlan::kKeep) partialLine.append(piece.substr(taken));
}

// The line ends with `piece`: read it, whole, unless it was passed over.
template <typename Char>
void IniValueSearch::EndLine(Text<Char> piece, std::basic_string<Char>& partialLine) {
  const LinePlan plan = lineStart_.plan;
  lineStart_ = LineStart{};
  if (plan == LinePlan::kSkip) return;
  if (partialLine.empty()) {
    ReadLine(piece);
    return;
  }
  partialLine.append(piece);
  ReadLine(Text<Char>(partialLine));
  partialLine.clear();
}

// One more unit of a line whose start decides nothing yet; false once the
// line shows that it cannot matter. Outside the section asked, only a header
// changes anything, and a line whose first unit that is not a blank is no '['
// is none. Inside it, such a line matters only while it may still name the
// key asked: that name is what comes before the first '=' (or the whole
// line), trimmed and cut at a NUL, so the line may name the key while it is
// the key, in any ASCII case, followed by blanks and then an '=', the line's
// end or, right after the key, a NUL.
template <typename Char>
bool IniValueSearch::TakeUndecidedUnit(Char unit, Text<Char> key,
                                       std::basic_string<Char>& partialLine) {
  LineStart& line = lineStart_;
  const auto decide = [&](LinePlan plan) {
    line.plan = plan;
    if (plan == LinePlan::kKeep) partialLine += unit;
    return plan != LinePlan::kSkip;
  };
  if (!line.begun) {
    // The blanks before the line's first unit are trimmed away unseen.
    if (IsBlank(unit)) return true;
    line.begun = true;
    if (unit == Char{'['}) return decide(LinePlan::kKeep);
    if (!inSection_) return decide(LinePlan::kSkip);
  }
  if (line.keyUnitsMatched < key.size()) {
    const Char keyUnit = key[line.keyUnitsMatched];
    // The name ends short of the key.
    if (unit == Char{'='} || unit == Char{0}) return decide(LinePlan::kSkip);
    if (AsciiLower(unit) != AsciiLower(keyUnit)) return decide(LinePlan::kSkip);
    ++line.keyUnitsMatched;
    partialLine += unit;
    return true;
  }
  if (IsBlank(unit)) {
    if (!line.blankAfterKey) partialLine += unit;
    line.blankAfterKey = true;
    return true;
  }
  // A NUL after blanks ends a name that keeps those blanks, so not the key.
  const bool endsTheKey = unit == Char{'='} || (unit == Char{0} && !line.blankAfterKey);
  return decide(endsTheKey ? LinePlan::kKeep : LinePlan::kSkip);
}

void IniValueSearch::ReadLine(std::string_view line) {
  MatchLine<char>(line);
}

void IniValueSearch::ReadLine(std::u16string_view line) {
  MatchLine<char16_t>(line);
}

// Only the first section of the name asked is read, and in it the first line
// of the key asked decides.
template <typename Char>
void IniValueSearch::MatchLine(Text<Char> rawLine) {
  const IniLine<Char> line = ClassifyLine(rawLine);
  if (line.kind == LineKind::kSection) {
    // A repeated section of the same name is not read.
    if (inSection_) {
      done_ = true;
    } else {
      inSection_ = EqualsIgnoringAsciiCase(line.name, section_.As<Char>());
    }
    return;
  }
  const bool namesAKey = line.kind == LineKind::kKey || line.kind == LineKind::kBareName;
  if (!namesAKey || !inSection_ || !EqualsIgnoringAsciiCase(line.name, key_.As<Char>())) return;
  if (line.kind == LineKind::kKey) value_ = ToAnsi(line.value);
  done_ = true;
}

}  // namespace zqw
