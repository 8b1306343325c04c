/*
 * Tells from an INI file's first bytes how Windows would read it, and turns texts that came from
 * that file into UTF-8. IniTextEncodingBeside finds the file next to a library and settles the
 * encoding, which the caller then passes to AppendIniTextAsUtf8.
 */
#include "ini_encoding.h"

#include <fstream>
#include <system_error>

#include "utf16_text.h"

namespace zqw::zqwfmt {
namespace {

// The INI file the plug-in reads: its file name with ".ini", in the folder the
// loader went to (links and ".." of the folder resolved, a link to the file
// itself kept).
std::filesystem::path IniPathBeside(const std::filesystem::path& library) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(library, error);
  // The caller takes an empty path as no INI file.
  if (error || !absolute.has_extension()) return {};
  std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
  if (error) folder = absolute.parent_path();
  return (folder / absolute.filename()).replace_extension(".ini");
}

}  // namespace

// Fewer bytes than a mark needs count as ANSI, an empty text included.
IniEncoding EncodingOf(std::string_view firstBytes) {
  if (firstBytes.starts_with("\xFF\xFE")) return IniEncoding::kUtf16LittleEndian;
  if (firstBytes.starts_with("\xEF\xBB\xBF")) return IniEncoding::kAnsiAfterUtf8Mark;
  if (firstBytes.starts_with("\xFE\xFF")) return IniEncoding::kAnsiAfterUtf16BigEndianMark;
  return IniEncoding::kAnsi;
}

IniTextEncoding IniTextEncodingBeside(const std::filesystem::path& library) {
  const std::filesystem::path ini = IniPathBeside(library);
  std::error_code error;
  if (ini.empty() || !std::filesystem::is_regular_file(ini, error)) {
    return IniTextEncoding::kAsWritten;
  }
  std::ifstream file(ini, std::ios::binary);
  char mark[2] = {};
  if (!file.read(mark, sizeof mark)) return IniTextEncoding::kAsWritten;
  // Two bytes are enough: a UTF-8 mark cut short comes out as ANSI, which has the same result
  // here.
  return EncodingOf(std::string_view(mark, sizeof mark)) == IniEncoding::kUtf16LittleEndian
             ? IniTextEncoding::kWindows1252
             : IniTextEncoding::kAsWritten;
}

void AppendIniTextAsUtf8(std::string& into, std::string_view text, IniTextEncoding encoding) {
  // UTF-8 is not tried for a UTF-16 file: there the bytes C3 A9 are two Windows-1252 characters,
  // not one "é".
  if (encoding == IniTextEncoding::kAsWritten && IsUtf8(text)) {
    into.append(text);
  } else {
    AppendWindows1252AsUtf8(into, text);
  }
}

}  // namespace zqw::zqwfmt
