#pragma once

// The INI corpus (tests/config/ini_corpus): small INI files, each showing one
// rule of how Windows reads INI files, and in corpus.txt the questions to ask
// of them with the answers Windows gave. corpus.txt describes its format.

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
  int lineNumber = 0;                 // in corpus.txt
};

// The corpus folder of the source tree.
std::filesystem::path IniCorpusFolder();

// The questions of corpus.txt in `folder`. Throws std::runtime_error, naming
// the line, on a line it cannot read.
std::vector<IniCorpusQuestion> ReadIniCorpus(const std::filesystem::path& folder);

// The bytes of the file at `path`. Throws std::runtime_error if it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace zqw
