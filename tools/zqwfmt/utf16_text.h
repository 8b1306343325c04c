#pragma once

#include <string>
#include <string_view>

// The lines of a UTF-16 log are kept as bytes while zqwfmt works on them:
// each code unit written on its own the way UTF-8 writes a character, lone
// surrogates included, so that the separators, quotes and line ends keep
// their ASCII bytes and every unit comes back unchanged on the way out.
namespace zqw::zqwfmt {

// Appends the bytes that stand for `unit`.
void AppendUnitAsUtf8(std::string& text, char16_t unit);

// Appends the bytes that stand for `bytes` read as Windows-1252.
void AppendWindows1252AsUtf8(std::string& text, std::string_view bytes);

// The Windows-1252 bytes of UTF-8 text (a four-byte sequence being a
// surrogate pair), one per code unit as the INI reader converts a unit: the
// unit's own byte, its best fit or '?'. A byte that begins no sequence, or a
// sequence cut short, gives '?'.
std::string Utf8ToWindows1252(std::string_view text);

// Whether `text` is UTF-8 throughout, as Utf8ToWindows1252 reads it.
bool IsUtf8(std::string_view text);

// Appends the code units of UTF-8 text as UTF-16 bytes in the given order.
void AppendAsUtf16(std::string& bytes, std::string_view text, bool bigEndian);

}  // namespace zqw::zqwfmt
