#pragma once

// The INI corpus (tests/config/ini_corpus): small INI files, each showing one
// rule of how Windows reads INI files, in corpus.txt the questions to ask of
// them with the answers the system's function gave under wine, and in
// windows_answers.txt the answers of real Windows where they differ. Each
// file describes its format.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zqw {

struct IniCorpusQuestion {
  std::string file;  // a file name in the corpus folder
  std::string section;
  std::string key;
  bool answerRecorded = false;
  std::optional<std::string> answer;  // if recorded: the value, or nullopt for the default
  int lineNumber = 0;                 // in corpus.txt (or windows_answers.txt)
};

// A row of windows_answers.txt: the answer Windows gives to a question (or,
// with `everyKey`, to every question of corpus.txt about the file and the
// section), which wine answers otherwise.
struct WindowsDifference {
  IniCorpusQuestion question;  // its key unused with everyKey
  bool everyKey = false;
  std::string source;  // one of the reports the file names
};

// The corpus folder of the source tree.
std::filesystem::path IniCorpusFolder();

// The questions of corpus.txt in `folder`. Throws std::runtime_error, naming
// the line, on a line it cannot read.
std::vector<IniCorpusQuestion> ReadIniCorpus(const std::filesystem::path& folder);

// The rows of windows_answers.txt in `folder`. Throws as ReadIniCorpus.
std::vector<WindowsDifference> ReadWindowsDifferences(const std::filesystem::path& folder);

// The questions of corpus.txt with the answers of real Windows: wine's where
// windows_answers.txt records none, and the questions it alone asks.
std::vector<IniCorpusQuestion> ReadWindowsAnswers(const std::filesystem::path& folder);

// Whether `difference` gives the answer to `question`.
bool Covers(const WindowsDifference& difference, const IniCorpusQuestion& question);

// The bytes of the file at `path`. Throws std::runtime_error if it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace zqw
