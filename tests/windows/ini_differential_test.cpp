// The INI readers of the module against the system's narrow one,
// GetPrivateProfileStringA, for every question of the INI corpus
// (tests/config/ini_corpus):
// - FindIniValue, the Linux library's reader, must give the same value or the
//   default for the same bytes, except where real Windows is known to answer
//   otherwise than wine (windows_answers.txt): there the reader gives Windows'
//   answer and wine, the system here, another;
// - platform::CopyProfileString, the DLL's copy of a value, which asks the system's
//   wide-character reader so that it can name any folder, must fill the
//   buffer exactly as the narrow function does, at any buffer size;
// - the answers recorded in corpus.txt, which the Linux builds check their
//   reader against without Windows, must be the system's; for a question
//   without one, the test prints the line that records it.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/ini_corpus.h"
#include "config/profile_string_win32.h"
#include "support/find_ini_value.h"

namespace zqw {
namespace {

// Two defaults that no corpus value equals: a key is missing when the system
// hands back each default in turn.
constexpr const char* kFirstDefault = "\x01zqw default one";
constexpr const char* kSecondDefault = "\x01zqw default two";

// The corpus records the system's answers in code page 1252.
constexpr UINT kCorpusCodePage = 1252;

struct CorpusFile {
  std::string path;  // full: a bare name would be looked for in the Windows folder
  std::string contents;
};

CorpusFile LoadCorpusFile(const std::string& name) {
  const std::filesystem::path path = std::filesystem::absolute(IniCorpusFolder() / name);
  return {path.string(), ReadFileBytes(path)};
}

// What GetPrivateProfileStringA gives with `defaultValue`, in a buffer that no
// value of the file can fill: a value has at most as many characters as the
// file has bytes.
std::string AskWindows(const CorpusFile& file, const IniCorpusQuestion& question,
                       const char* defaultValue) {
  const auto size = static_cast<DWORD>(file.contents.size() + 64);
  std::string buffer(size, '\0');
  const DWORD copied =
      GetPrivateProfileStringA(question.section.c_str(), question.key.c_str(), defaultValue,
                               buffer.data(), size, file.path.c_str());
  EXPECT_LT(copied + 2, size) << "the value may have been cut";
  buffer.resize(copied);
  return buffer;
}

// The system's answer: the value, or nullopt when it gave the default.
std::optional<std::string> AskWindows(const CorpusFile& file, const IniCorpusQuestion& question) {
  const std::string first = AskWindows(file, question, kFirstDefault);
  const std::string second = AskWindows(file, question, kSecondDefault);
  if (first == kFirstDefault && second == kSecondDefault) return std::nullopt;
  EXPECT_EQ(first, second) << "the value depends on the default";
  return first;
}

// Every question of the corpus, asked on the code page it was written for.
class IniDifferential : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), kCorpusCodePage) << "the corpus is written for the ANSI code page 1252";
    questions_ = ReadIniCorpus(IniCorpusFolder());
    ASSERT_FALSE(questions_.empty()) << "no corpus in " << IniCorpusFolder();
    differences_ = ReadWindowsDifferences(IniCorpusFolder());
  }

  // Whether real Windows is known to answer `question` otherwise than wine.
  bool WindowsDiffers(const IniCorpusQuestion& question) const {
    return std::ranges::any_of(differences_, [&](const WindowsDifference& difference) {
      return Covers(difference, question);
    });
  }

  std::vector<IniCorpusQuestion> questions_;
  std::vector<WindowsDifference> differences_;
};

TEST_F(IniDifferential, ReaderAnswersEveryCorpusQuestionAsTheSystemDoes) {
  for (const IniCorpusQuestion& question : questions_) {
    if (WindowsDiffers(question)) continue;
    SCOPED_TRACE("corpus.txt line " + std::to_string(question.lineNumber) + ": " + question.file +
                 " [" + question.section + "] " + question.key);
    const CorpusFile file = LoadCorpusFile(question.file);
    EXPECT_EQ(FindIniValue(file.contents, question.section, question.key),
              AskWindows(file, question));
  }
}

// Where real Windows answers otherwise than wine, the reader gives Windows'
// answer, and wine still its own to the row's question, or to one of the
// questions at least of a row for every key of a section (to some of them
// both give the default): a wine that comes to agree shows here, and its row
// can go.
TEST_F(IniDifferential, WineStillDiffersWhereWindowsIsKnownToAnswerOtherwise) {
  const std::vector<IniCorpusQuestion> windowsAnswers = ReadWindowsAnswers(IniCorpusFolder());
  for (const WindowsDifference& difference : differences_) {
    SCOPED_TRACE("windows_answers.txt line " + std::to_string(difference.question.lineNumber));
    bool wineDiffers = false;
    for (const IniCorpusQuestion& question : windowsAnswers) {
      if (!Covers(difference, question)) continue;
      const CorpusFile file = LoadCorpusFile(question.file);
      EXPECT_EQ(FindIniValue(file.contents, question.section, question.key), question.answer)
          << question.file << " [" << question.section << "] " << question.key;
      wineDiffers = wineDiffers || AskWindows(file, question) != question.answer;
    }
    EXPECT_TRUE(wineDiffers) << "wine now gives Windows' answer";
  }
}

// A text as corpus.txt writes it: between double quotes, a byte that is no
// printable ASCII character as \xHH.
std::string CorpusText(const std::string& text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string written = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      written += '\\';
      written += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      written += c;
    } else {
      written += "\\x";
      written += kHexDigits[byte >> 4];
      written += kHexDigits[byte & 0xF];
    }
  }
  return written + '"';
}

TEST_F(IniDifferential, RecordedAnswersAreTheSystemsAnswers) {
  for (const IniCorpusQuestion& question : questions_) {
    SCOPED_TRACE("corpus.txt line " + std::to_string(question.lineNumber) + ": " + question.file +
                 " [" + question.section + "] " + question.key);
    const std::optional<std::string> answer = AskWindows(LoadCorpusFile(question.file), question);
    if (question.answerRecorded) {
      EXPECT_EQ(question.answer, answer);
    } else {
      std::cout << "[ record   ] " << question.file << ' ' << CorpusText(question.section) << ' '
                << CorpusText(question.key) << ' ' << (answer ? CorpusText(*answer) : "missing")
                << '\n';
    }
  }
}

// What a reader shaped like GetPrivateProfileStringA put in a buffer of
// `size` bytes: the count it returned and the text up to the NUL it wrote.
struct ProfileAnswer {
  std::uint32_t copied = 0;
  std::string text;
  friend bool operator==(const ProfileAnswer&, const ProfileAnswer&) = default;
};

std::ostream& operator<<(std::ostream& out, const ProfileAnswer& answer) {
  return out << answer.copied << " \"" << answer.text << '"';
}

template <typename Reader>
ProfileAnswer AskReader(Reader reader, const CorpusFile& file, const IniCorpusQuestion& question,
                        const char* defaultValue, std::uint32_t size) {
  // A guard byte past the buffer catches a reader that writes beyond it.
  std::string buffer(size + 1, '\x7F');
  const std::uint32_t copied = reader(question.section.c_str(), question.key.c_str(), defaultValue,
                                      buffer.data(), size, file.path.c_str());
  EXPECT_EQ(buffer[size], '\x7F') << "written past a buffer of " << size;
  return {copied, std::string(buffer.c_str())};
}

std::uint32_t AskNarrowFunction(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

// Buffer sizes that cut an answer of `length` characters (by two, by one, or
// by one for a quoted value, whose quote takes the last place), that just
// hold it, the smallest ones, and one that holds any value of the file.
std::vector<std::uint32_t> BufferSizes(std::size_t length, std::size_t fileSize) {
  std::vector<std::uint32_t> sizes{1, 2, 3, static_cast<std::uint32_t>(fileSize + 64)};
  for (std::size_t size = std::max<std::size_t>(length, 2) - 1; size <= length + 3; ++size) {
    sizes.push_back(static_cast<std::uint32_t>(size));
  }
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

TEST_F(IniDifferential, WideCharacterReaderFillsTheBufferAsTheNarrowFunction) {
  std::size_t comparisons = 0;
  for (const IniCorpusQuestion& question : questions_) {
    SCOPED_TRACE("corpus.txt line " + std::to_string(question.lineNumber) + ": " + question.file +
                 " [" + question.section + "] " + question.key);
    const CorpusFile file = LoadCorpusFile(question.file);
    for (const char* defaultValue : {kFirstDefault, kSecondDefault}) {
      const std::size_t length = AskWindows(file, question, defaultValue).size();
      for (const std::uint32_t size : BufferSizes(length, file.contents.size())) {
        EXPECT_EQ(AskReader(platform::CopyProfileString, file, question, defaultValue, size),
                  AskReader(AskNarrowFunction, file, question, defaultValue, size))
            << "buffer of " << size << " bytes";
        ++comparisons;
      }
    }
  }
  std::cout << "[ figures  ] " << questions_.size() << " corpus questions, " << comparisons
            << " buffers compared\n";
}

}  // namespace
}  // namespace zqw
