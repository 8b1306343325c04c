// FindIniValue against what Windows' GetPrivateProfileStringA gave for the
// files of the INI corpus (ini_corpus/corpus.txt), and the rules the corpus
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
#include "config/windows_1252.h"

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
  for (const IniCorpusQuestion& question : ReadIniCorpus(IniCorpusFolder())) {
    if (question.file != GetParam() || !question.answerRecorded) continue;
    EXPECT_EQ(FindIniValue(contents, question.section, question.key), question.answer)
        << "corpus.txt line " << question.lineNumber << ": [" << question.section << "] "
        << question.key;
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

// A UTF-16 file of an odd length ends in half a character. Windows pairs that
// byte with whatever follows the file in its memory, so the corpus cannot
// record an answer; the reader gives the replacement character's '?'.
TEST(IniReaderUtf16, ALoneLastByteGivesOneQuestionMark) {
  using namespace std::string_view_literals;
  const std::string_view littleEndian = "\xFF\xFE[\0S\0]\0\n\0k\0=\0w\0x"sv;
  const std::string_view bigEndian = "\xFE\xFF\0[\0S\0]\0\n\0k\0=\0wx"sv;
  EXPECT_EQ(FindIniValue(littleEndian, "S", "k"), "w?");
  EXPECT_EQ(FindIniValue(bigEndian, "S", "k"), "w?");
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
