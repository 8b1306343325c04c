#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zqw::zqwfmt {

// How Windows reads an INI file's encoding from its first bytes: only the
// UTF-16 little-endian mark FF FE makes the file Unicode; a UTF-8 mark is
// bytes of the first line, and FE FF no mark at all.
enum class IniEncoding {
  kAnsi,
  kUtf16LittleEndian,
  kAnsiAfterUtf8Mark,
  kAnsiAfterUtf16BigEndianMark
};
IniEncoding EncodingOf(std::string_view firstBytes);

// The encoding of the texts (labels, templates) that the plug-in takes from
// its INI file and hands out.
enum class IniTextEncoding {
  kAsWritten,    // the file's own bytes: no INI, or one that is not UTF-16
  kWindows1252,  // a UTF-16 file, which the plug-in decodes to its code page
};

// How the plug-in at `library` reads the INI file beside it, by EncodingOf.
// Looks at the first two bytes of a regular file only: a pipe or a device in
// its place is no INI file.
IniTextEncoding IniTextEncodingBeside(const std::filesystem::path& library);

// Appends a text of the INI file that the plug-in handed out as UTF-8: from a
// UTF-16 file it is Windows-1252; from any other, its bytes when they are
// UTF-8, else Windows-1252, the code page of an ANSI file.
void AppendIniTextAsUtf8(std::string& into, std::string_view text, IniTextEncoding encoding);

}  // namespace zqw::zqwfmt
