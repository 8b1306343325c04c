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

}  // namespace zqw
