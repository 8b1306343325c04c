// Reads a value out of the bytes of an INI file as GetPrivateProfileStringA
// reads it, so that users can carry their INI files between the Windows and
// the Linux builds. The bytes come in blocks, and pass four steps:
//   1. Decode. A file that begins with a byte-order mark is Unicode (UTF-8,
//      UTF-16 LE or UTF-16 BE) and is read as UTF-16, like Windows, which
//      parses such a file before converting the value it found to the ANSI
//      code page. Any other file is read byte by byte: its bytes are those of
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

// What stands for bytes that make no character; it becomes '?' in the ANSI
// code page.
constexpr char16_t kReplacementCharacter = 0xFFFD;

unsigned char ByteAt(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

bool IsUtf8Continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// What a UTF-8 lead byte announces: the sequence's length and the range of
// its second byte, which rules out overlong forms, surrogates and code points
// beyond U+10FFFF.
struct Utf8Lead {
  std::size_t length;
  unsigned secondMin;
  unsigned secondMax;
};

std::optional<Utf8Lead> ReadUtf8Lead(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return Utf8Lead{2, 0x80, 0xBF};
  if (byte >= 0xE0 && byte <= 0xEF) {
    return Utf8Lead{3, byte == 0xE0 ? 0xA0u : 0x80u, byte == 0xED ? 0x9Fu : 0xBFu};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    return Utf8Lead{4, byte == 0xF0 ? 0x90u : 0x80u, byte == 0xF4 ? 0x8Fu : 0xBFu};
  }
  return std::nullopt;
}

void AppendCodePoint(char32_t codePoint, std::u16string& out) {
  if (codePoint < 0x10000) {
    out += static_cast<char16_t>(codePoint);
    return;
  }
  const char32_t offset = codePoint - 0x10000;
  out += static_cast<char16_t>(0xD800 + (offset >> 10));
  out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
}

// Decodes the sequence that begins `bytes` with a byte of 0x80 or more and
// returns the number of bytes it took. A malformed sequence gives one
// replacement character, as Windows decodes it, for: a byte that starts no
// sequence; a lead byte with a second byte out of the lead's range (the two
// together); a sequence cut short (the bytes it has).
std::size_t DecodeUtf8Sequence(std::string_view bytes, std::u16string& out) {
  const std::optional<Utf8Lead> lead = ReadUtf8Lead(ByteAt(bytes, 0));
  if (!lead) {
    out += kReplacementCharacter;
    return 1;
  }
  // The lead byte's bits below its length marker begin the code point.
  char32_t codePoint = ByteAt(bytes, 0) & (0x7Fu >> lead->length);
  for (std::size_t index = 1; index < lead->length; ++index) {
    if (index == bytes.size() || !IsUtf8Continuation(ByteAt(bytes, index))) {
      out += kReplacementCharacter;
      return index;
    }
    const unsigned char byte = ByteAt(bytes, index);
    if (index == 1 && (byte < lead->secondMin || byte > lead->secondMax)) {
      out += kReplacementCharacter;
      return 2;
    }
    codePoint = (codePoint << 6) | (byte & 0x3Fu);
  }
  AppendCodePoint(codePoint, out);
  return lead->length;
}

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (std::size_t index = 0; index < bytes.size();) {
    if (ByteAt(bytes, index) < 0x80) {
      text += static_cast<char16_t>(ByteAt(bytes, index));
      ++index;
    } else {
      index += DecodeUtf8Sequence(bytes.substr(index), text);
    }
  }
  return text;
}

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

// Whether `unit` can be part of a character still to be decoded from UTF-8,
// which decides nothing yet.
template <typename Char>
bool IsUndecodedUtf8(Char unit, bool undecodedUtf8) {
  using Unit = std::make_unsigned_t<Char>;
  return undecodedUtf8 && static_cast<Unit>(unit) >= 0x80;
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
    // The longest byte-order mark has three bytes.
    constexpr std::size_t kMarkRoom = 3;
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
// and reads them, without their byte-order mark.
void IniValueSearch::StartText() {
  std::string_view first = partialLine_;
  std::size_t markLength = 0;
  if (first.starts_with("\xEF\xBB\xBF")) {
    encoding_ = Encoding::kUtf8;
    markLength = 3;
  } else if (first.starts_with("\xFF\xFE")) {
    encoding_ = Encoding::kUtf16LittleEndian;
    markLength = 2;
  } else if (first.starts_with("\xFE\xFF")) {
    encoding_ = Encoding::kUtf16BigEndian;
    markLength = 2;
  } else {
    encoding_ = Encoding::kAnsi;
  }
  const std::string text(first.substr(markLength));
  partialLine_.clear();
  FeedText(text);
}

// ANSI and UTF-8 files split into lines as bytes: CR and LF never occur
// inside a UTF-8 sequence, and the decoder takes no ASCII byte into a
// malformed one, so each line decodes as it would within the whole file.
void IniValueSearch::FeedText(std::string_view bytes) {
  if (encoding_ == Encoding::kUtf16LittleEndian || encoding_ == Encoding::kUtf16BigEndian) {
    FeedUtf16(bytes);
  } else {
    FeedLines(bytes, partialLine_);
  }
}

void IniValueSearch::FeedUtf16(std::string_view bytes) {
  const bool bigEndian = encoding_ == Encoding::kUtf16BigEndian;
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
  const bool undecodedUtf8 = std::is_same_v<Char, char> && encoding_ == Encoding::kUtf8;
  if (line.keyUnitsMatched < key.size()) {
    const Char keyUnit = key[line.keyUnitsMatched];
    // The name ends short of the key.
    if (unit == Char{'='} || unit == Char{0}) return decide(LinePlan::kSkip);
    if (IsUndecodedUtf8(unit, undecodedUtf8) || IsUndecodedUtf8(keyUnit, undecodedUtf8)) {
      return decide(LinePlan::kKeep);
    }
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
  if (encoding_ == Encoding::kUtf8) {
    const std::u16string decoded = DecodeUtf8(line);
    MatchLine<char16_t>(decoded);
  } else {
    MatchLine<char>(line);
  }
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
