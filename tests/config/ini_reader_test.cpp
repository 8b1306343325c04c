// FindIniValue against what Windows' GetPrivateProfileStringA gives for the
// files of the INI corpus (ini_corpus/corpus.txt, with real Windows' answers
// from windows_answers.txt where wine's differ), and the rules the corpus
// cannot hold.

#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/ini_corpus.h"
#include "support/find_ini_value.h"
#include "windows_1252.h"

namespace zqw {
namespace {

// The corpus files, each showing one rule; an unreadable folder gives none,
// which the test below reports.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(IniCorpusFolder(), error)) {
    if (entry.path().extension() == ".ini") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class IniCorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(IniCorpusFile, GivesWhatWindowsGaveToEveryRecordedQuestion) {
  const std::string contents = ReadFileBytes(IniCorpusFolder() / GetParam());
  for (const IniCorpusQuestion& question : ReadWindowsAnswers(IniCorpusFolder())) {
    if (question.file != GetParam() || !question.answerRecorded) continue;
    EXPECT_EQ(FindIniValue(contents, question.section, question.key), question.answer)
        << "corpus.txt line " << question.lineNumber << ": [" << question.section << "] "
        << question.key;
  }
}

// The reader sees a file in blocks of the platform's read size: a line, a
// UTF-8 sequence, a UTF-16 unit or the byte-order mark cut by the end of a
// block must read as the whole file does. Blocks of a few bytes cut each of
// them at every place.
TEST_P(IniCorpusFile, GivesTheSameAnswersFedInSmallBlocks) {
  const std::string contents = ReadFileBytes(IniCorpusFolder() / GetParam());
  for (const IniCorpusQuestion& question : ReadWindowsAnswers(IniCorpusFolder())) {
    if (question.file != GetParam() || !question.answerRecorded) continue;
    for (const std::size_t blockSize : {1u, 2u, 3u, 5u, 64u}) {
      IniValueSearch search(question.section, question.key);
      for (std::size_t start = 0; start < contents.size(); start += blockSize) {
        search.Feed(std::string_view(contents).substr(start, blockSize));
      }
      EXPECT_EQ(search.Finish(), question.answer)
          << "corpus.txt line " << question.lineNumber << ": [" << question.section << "] "
          << question.key << ", blocks of " << blockSize;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, IniCorpusFile, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& file) {
                           std::string name = std::filesystem::path(file.param).stem().string();
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

// A file of the corpus that no question names shows nothing, and a question
// about a file that is not there tests nothing.
TEST(IniReaderCorpus, AsksOfEveryFileAndOnlyOfFilesThatExist) {
  const std::filesystem::path folder = IniCorpusFolder();
  std::set<std::string> asked;
  for (const IniCorpusQuestion& question : ReadIniCorpus(folder)) asked.insert(question.file);
  const std::vector<std::string> files = CorpusFiles();
  EXPECT_FALSE(files.empty()) << "no corpus in " << folder;
  EXPECT_EQ(asked, std::set<std::string>(files.begin(), files.end()));
}

// A row of Windows' answers that covers no question of the corpus tests
// nothing: a misspelt file or section would pass unseen.
TEST(IniReaderCorpus, EveryWindowsAnswerCoversAQuestion) {
  const std::vector<IniCorpusQuestion> corpus = ReadIniCorpus(IniCorpusFolder());
  const std::vector<WindowsDifference> differences = ReadWindowsDifferences(IniCorpusFolder());
  EXPECT_FALSE(differences.empty());
  for (const WindowsDifference& difference : differences) {
    const bool covers = std::ranges::any_of(
        corpus, [&](const IniCorpusQuestion& question) { return Covers(difference, question); });
    EXPECT_TRUE(covers || !difference.everyKey)
        << "windows_answers.txt line " << difference.question.lineNumber << " covers nothing";
    EXPECT_TRUE(std::filesystem::exists(IniCorpusFolder() / difference.question.file))
        << "windows_answers.txt line " << difference.question.lineNumber;
  }
}

// Once the line that decides the answer has come, the search says so and the
// rest of the file need not be read; bytes fed after that change nothing.
TEST(IniValueSearch, KnowsItsAnswerAtTheLineThatDecidesIt) {
  IniValueSearch found("S", "k");
  EXPECT_FALSE(found.Feed("[S]\nother=1\nk=v"));
  EXPECT_EQ(found.DecidedAnswer(), std::nullopt);
  EXPECT_TRUE(found.Feed("\n"));
  EXPECT_EQ(found.DecidedAnswer(), "v");
  EXPECT_TRUE(found.Feed("k=later\n"));
  EXPECT_EQ(found.Finish(), "v");

  IniValueSearch sectionEnded("S", "k");
  EXPECT_TRUE(sectionEnded.Feed("[S]\nother=1\n[T]\nk=v\n"));
  EXPECT_EQ(sectionEnded.Finish(), std::nullopt);

  IniValueSearch bareName("S", "k");
  EXPECT_TRUE(bareName.Feed("[S]\n k \nk=v\n"));
  EXPECT_EQ(bareName.Finish(), std::nullopt);
}

// A UTF-16 file of an odd length ends in half a character. Windows pairs that
// byte with whatever follows the file in its memory, so the corpus cannot
// record an answer; the reader gives the replacement character's '?'.
TEST(IniReaderUtf16, ALoneLastByteGivesOneQuestionMark) {
  using namespace std::string_view_literals;
  EXPECT_EQ(FindIniValue("\xFF\xFE[\0S\0]\0\n\0k\0=\0w\0x"sv, "S", "k"), "w?");
}

// Only FF FE makes a file Unicode on Windows. After a UTF-8 mark, or FE FF,
// the file is read as bytes: the mark belongs to line 1, whatever follows it.
TEST(IniReaderMarks, OnlyTheUtf16LittleEndianMarkIsOne) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view contents;
    std::string_view section;
    std::optional<std::string> value;
  } cases[] = {
      {"\xEF\xBB\xBFk=v\n[S]\nk=w"sv, "S", "w"},
      {"\xEF\xBB\xBF=v\n"sv, "", "v"},
      {"\xEF\xBB\xBF\n[S]\nk=\xC3\xA9"sv, "S", "\xC3\xA9"},
      {"\xFE\xFF\n[S]\nk=v"sv, "S", "v"},
      {"\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0"sv, "S", "\xE9"},
      {"\xFF"sv, "S", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindIniValue(c.contents, c.section, c.section.empty() ? "\xEF\xBB\xBF" : "k"),
              c.value)
        << c.contents;
  }
}

// Every byte, the five that Windows-1252 leaves undefined included, must come
// back from its UTF-16 unchanged, or a Unicode file could not give the bytes
// an ANSI file gives.
TEST(Windows1252, EveryByteComesBackFromItsUtf16) {
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    EXPECT_EQ(Utf16ToWindows1252(Windows1252ToUtf16(byte)), byte) << "byte " << value;
  }
}

}  // namespace
}  // namespace zqw
