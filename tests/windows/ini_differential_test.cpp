// The INI reader of the Linux library against the system's own: for every
// question of the INI corpus (tests/config/ini_corpus), FindIniValue must
// answer as GetPrivateProfileStringA, which the DLL reads its INI file with,
// answers for the same bytes - the value, or the default.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/ini_corpus.h"
#include "config/ini_reader.h"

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

TEST(IniDifferential, ReaderAnswersEveryCorpusQuestionAsTheSystemDoes) {
  ASSERT_EQ(GetACP(), kCorpusCodePage) << "the corpus is written for the ANSI code page 1252";
  const std::vector<IniCorpusQuestion> questions = ReadIniCorpus(IniCorpusFolder());
  ASSERT_FALSE(questions.empty()) << "no corpus in " << IniCorpusFolder();
  for (const IniCorpusQuestion& question : questions) {
    SCOPED_TRACE("corpus.txt line " + std::to_string(question.lineNumber) + ": " + question.file +
                 " [" + question.section + "] " + question.key);
    const CorpusFile file = LoadCorpusFile(question.file);
    EXPECT_EQ(FindIniValue(file.contents, question.section, question.key),
              AskWindows(file, question));
  }
}

}  // namespace
}  // namespace zqw
