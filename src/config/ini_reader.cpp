// Reads a value out of the bytes of an INI file as GetPrivateProfileStringA
// reads it, so that users can carry their INI files between the Windows and
// the Linux builds. Four steps:
//   1. Decode. A file that begins with a byte-order mark is Unicode (UTF-8,
//      UTF-16 LE or UTF-16 BE) and is read as UTF-16, like Windows, which
//      parses such a file before converting the value it found to the ANSI
//      code page. Any other file is read byte by byte: its bytes are those of
//      the ANSI code page, which maps every byte to a character of its own and
//      back, and every character the rules look at is ASCII, so the bytes
//      parse exactly as their UTF-16 would.
//   2. Split into lines, at every CR and at every LF.
//   3. Classify each line: a section header, a key line, or neither.
//   4. Match: the first section of the name asked, in it the first key of the
//      name asked; its value, converted to the ANSI code page.

#include "ini_reader.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "windows_1252.h"

namespace zqw {
namespace {

template <typename Char>
using Text = std::basic_string_view<Char>;

// ---- Step 1: decode --------------------------------------------------------

enum class FileEncoding { kAnsi, kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

struct DetectedEncoding {
  FileEncoding encoding;
  std::size_t markLength;  // the byte-order mark, which is not part of the text
};

DetectedEncoding DetectEncoding(std::string_view contents) {
  if (contents.starts_with("\xEF\xBB\xBF")) return {FileEncoding::kUtf8, 3};
  if (contents.starts_with("\xFF\xFE")) return {FileEncoding::kUtf16LittleEndian, 2};
  if (contents.starts_with("\xFE\xFF")) return {FileEncoding::kUtf16BigEndian, 2};
  return {FileEncoding::kAnsi, 0};
}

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

std::u16string DecodeUtf16(std::string_view bytes, FileEncoding byteOrder) {
  const bool bigEndian = byteOrder == FileEncoding::kUtf16BigEndian;
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
    const unsigned high = ByteAt(bytes, bigEndian ? index : index + 1);
    const unsigned low = ByteAt(bytes, bigEndian ? index + 1 : index);
    text += static_cast<char16_t>((high << 8) | low);
  }
  // A last, lone byte is half a character. Windows pairs it with whatever
  // byte follows the file in its memory, which as a rule makes a character
  // the ANSI code page lacks, so '?'; the replacement character gives that
  // '?' every time.
  if (bytes.size() % 2 != 0) text += kReplacementCharacter;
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

// The line that starts at `position`, up to the next CR or LF, and moves
// `position` past that line end. A CRLF pair thus leaves an empty line
// between its two ends, which no rule reads.
template <typename Char>
Text<Char> NextLine(Text<Char> text, std::size_t& position) {
  // Two searches for one character each, which for bytes are memchr: a file
  // with a value of many megabytes is split in a blink.
  const Text<Char> rest = text.substr(position);
  const Text<Char> upToLineFeed = rest.substr(0, rest.find(Char{'\n'}));
  const Text<Char> line = upToLineFeed.substr(0, upToLineFeed.find(Char{'\r'}));
  position += line.size() + 1;
  return line;
}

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

enum class LineKind { kOther, kSection, kKey };

template <typename Char>
struct IniLine {
  LineKind kind = LineKind::kOther;
  Text<Char> name;   // of the section or the key
  Text<Char> value;  // of the key
};

// A section header begins with '[' and ends at the line's last ']', whatever
// follows it; a '[' without a ']' makes no header. A key line is any other
// line with an '=': the key before the first '=', the value after it. Every
// other line is ignored. Comment lines need no rule of their own: Windows
// reads ";key=value" as a key named ";key", which no caller asks for.
template <typename Char>
IniLine<Char> ClassifyLine(Text<Char> rawLine) {
  const Text<Char> line = TrimBlanks(rawLine);
  if (line.starts_with(Char{'['})) {
    const std::size_t close = line.rfind(Char{']'});
    if (close != Text<Char>::npos) {
      return {LineKind::kSection, UpToNul(TrimBlanks(line.substr(1, close - 1))), {}};
    }
  }
  const std::size_t equals = line.find(Char{'='});
  if (equals == Text<Char>::npos) return {};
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

template <typename Char>
std::optional<Text<Char>> FindValue(Text<Char> text, Text<Char> section, Text<Char> key) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  // The lines before the first header form a section without a name.
  bool inWantedSection = section.empty();
  for (std::size_t position = 0; position < text.size();) {
    const IniLine<Char> line = ClassifyLine(NextLine(text, position));
    if (line.kind == LineKind::kSection) {
      // Only the first section of a name is read; a repeated one is not.
      if (inWantedSection) return std::nullopt;
      inWantedSection = EqualsIgnoringAsciiCase(line.name, section);
    } else if (line.kind == LineKind::kKey && inWantedSection &&
               EqualsIgnoringAsciiCase(line.name, key)) {
      return line.value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view contents, std::string_view section,
                                        std::string_view key) {
  const DetectedEncoding detected = DetectEncoding(contents);
  const std::string_view text = contents.substr(detected.markLength);
  if (detected.encoding == FileEncoding::kAnsi) {
    const std::optional<std::string_view> value = FindValue(text, section, key);
    if (!value) return std::nullopt;
    return std::string(*value);
  }
  const std::u16string unicode = detected.encoding == FileEncoding::kUtf8
                                     ? DecodeUtf8(text)
                                     : DecodeUtf16(text, detected.encoding);
  const std::u16string wantedSection = Widen(section);
  const std::u16string wantedKey = Widen(key);
  const std::optional<std::u16string_view> value =
      FindValue<char16_t>(unicode, wantedSection, wantedKey);
  if (!value) return std::nullopt;
  return Narrow(*value);
}

}  // namespace zqw
