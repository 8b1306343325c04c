#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zqw {

// Looks for the value of `key` in `section` while the bytes of an INI file
// come in, block by block, and reads them the way Windows'
// GetPrivateProfileStringA reads the same bytes. It keeps the line being read,
// and only while that line may matter (a header, or in the section asked a
// line that may still name the key asked), and nothing before it: its memory
// grows with the value found and the longest header, not with the file. Each
// byte is looked at a bounded number of times, however long its line: what is
// known of a line's start is kept, never worked out again from the start. It
// knows its answer as soon as the line that decides it has come, so the rest
// of the file need not be read.
//
// Used where the platform has no INI reader of its own.
class IniValueSearch {
 public:
  IniValueSearch(std::string_view section, std::string_view key);

  // Reads the next bytes of the file, split anywhere. True once every answer
  // is known: later bytes change nothing.
  bool Feed(std::string_view bytes);

  // Ends the file: the value, or nullopt if its section or key is missing.
  std::optional<std::string> Finish();

  // Without ending the file (it goes on, but is not to be read further): the
  // value if the bytes fed so far decided it, else nullopt.
  std::optional<std::string> DecidedAnswer() const;

 private:
  enum class Encoding { kUndecided, kAnsi, kUtf16LittleEndian };

  void StartText();
  void FeedText(std::string_view bytes);
  void FeedUtf16(std::string_view bytes);
  template <typename Char>
  void FeedLines(std::basic_string_view<Char> text, std::basic_string<Char>& partialLine);
  template <typename Char>
  void TakeLineStart(std::basic_string_view<Char> piece, std::basic_string<Char>& partialLine);
  template <typename Char>
  void EndLine(std::basic_string_view<Char> piece, std::basic_string<Char>& partialLine);
  template <typename Char>
  bool TakeUndecidedUnit(Char unit, std::basic_string_view<Char> key,
                         std::basic_string<Char>& partialLine);
  void ReadLine(std::string_view line);
  void ReadLine(std::u16string_view line);
  template <typename Char>
  void MatchLine(std::basic_string_view<Char> line);

  // A section's or a key's name as asked, without the blanks around it, and
  // the same in UTF-16, for a Unicode file.
  struct AskedName {
    std::string ansi;
    std::u16string wide;

    // The name in the characters of the file's lines.
    template <typename Char>
    std::basic_string_view<Char> As() const;
  };
  AskedName section_;
  AskedName key_;
  bool inSection_;  // the lines read are those of the section asked
  std::optional<std::string> value_;

  Encoding encoding_ = Encoding::kUndecided;
  std::string partialLine_;  // before the encoding is known: the first bytes
  std::u16string partialWideLine_;
  std::optional<char> oddByte_;  // of a UTF-16 unit cut by the end of a block

  // What is known of a line that goes on past the bytes read so far, from
  // its units taken until now. While undecided, the partial line holds its
  // start without the blanks before it, and of a run of blanks after a name
  // that may be the key only the first, which says all that the run says.
  enum class LinePlan { kUndecided, kKeep, kSkip };
  struct LineStart {
    LinePlan plan = LinePlan::kUndecided;
    bool begun = false;               // a unit that is no blank has come
    std::size_t keyUnitsMatched = 0;  // the line's first units, equal to the key's
    bool blankAfterKey = false;
  };
  LineStart lineStart_;
  bool done_ = false;
};

}  // namespace zqw
