#pragma once

// Windows-1252, the ANSI code page of the module's texts, converted the way
// Windows converts it (MultiByteToWideChar / WideCharToMultiByte with no
// flags), so that a Unicode INI file read here gives the bytes it gives there.

namespace zqw {

// The UTF-16 code unit of a byte. Every byte has one, the five that the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) included, so a byte
// survives the way there and back.
char16_t Windows1252ToUtf16(char byte);

// The byte of a UTF-16 code unit: its own byte when the code page has the
// character, else Windows' "best fit" (a letter without its accent, an ASCII
// form of a fullwidth character, ...), else '?'. Surrogates, which are
// converted one unit at a time, give '?'.
char Utf16ToWindows1252(char16_t unit);

// The UTF-16 code unit that two bytes of a UTF-16 text stand for, in the byte
// order its byte-order mark gave.
constexpr char16_t Utf16Unit(char first, char second, bool bigEndian) {
  const unsigned high = static_cast<unsigned char>(bigEndian ? first : second);
  const unsigned low = static_cast<unsigned char>(bigEndian ? second : first);
  return static_cast<char16_t>((high << 8) | low);
}

}  // namespace zqw
