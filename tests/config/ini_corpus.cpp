/*
 * Reads the corpus's questions from corpus.txt and its files' raw bytes. ReadIniCorpus takes the
 * text line by line, and ParseQuestion has each line split into tokens, then checks their number
 * and quoting before filling a question. The parsing helpers throw without knowing where they are,
 * so ReadIniCorpus catches their errors and throws them again with the line number in front. One
 * bad line therefore ends the whole read, and no partial list is returned.
 */
#include "config/ini_corpus.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace zqw {
namespace {

struct Token {
  std::string text;
  // Tells the value "missing" in quotes from the bare word missing, which have the same text.
  bool quoted = false;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw std::runtime_error(std::string("bad hex digit '") + c + "'");
}

// The quoted token at `position` (on its opening quote); moves past its
// closing quote.
Token ReadQuoted(std::string_view line, std::size_t& position) {
  Token token{{}, true};
  for (++position; position < line.size() && line[position] != '"'; ++position) {
    if (line[position] != '\\') {
      token.text += line[position];
      continue;
    }
    // A backslash at the line's end leaves `position` at the size, so the check after the loop
    // reports an unterminated quote.
    if (++position == line.size()) break;
    switch (line[position]) {
      case 't':
        token.text += '\t';
        break;
      case 'x':
        if (position + 2 >= line.size()) throw std::runtime_error("\\x needs two hex digits");
        // Any byte can be written this way, NUL included: \xE4 gives 14 * 16 + 4 = 228, stored as
        // one char.
        token.text +=
            static_cast<char>(HexDigit(line[position + 1]) * 16 + HexDigit(line[position + 2]));
        position += 2;
        break;
      case '"':
      case '\\':
        token.text += line[position];
        break;
      default:
        throw std::runtime_error(std::string("unknown escape \\") + line[position]);
    }
  }
  if (position >= line.size()) throw std::runtime_error("unterminated quote");
  ++position;
  return token;
}

std::vector<Token> SplitTokens(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t position = 0;
  while (position < line.size()) {
    if (line[position] == ' ' || line[position] == '\t') {
      ++position;
    } else if (line[position] == '"') {
      tokens.push_back(ReadQuoted(line, position));
    } else {
      // Without a blank ahead, find_first_of gives npos, which min cuts to the line's end. A quote
      // inside a bare word does not end it: a"b is one token.
      const std::size_t end = std::min(line.find_first_of(" \t", position), line.size());
      tokens.push_back({std::string(line.substr(position, end - position)), false});
      position = end;
    }
  }
  return tokens;
}

IniCorpusQuestion ParseQuestion(std::string_view line) {
  const std::vector<Token> tokens = SplitTokens(line);
  if (tokens.size() != 4 || tokens[0].quoted || !tokens[1].quoted || !tokens[2].quoted) {
    throw std::runtime_error("expected: FILE \"SECTION\" \"KEY\" ANSWER");
  }
  IniCorpusQuestion question;
  question.file = tokens[0].text;
  question.section = tokens[1].text;
  question.key = tokens[2].text;
  const Token& answer = tokens[3];
  if (answer.quoted) {
    question.answerRecorded = true;
    question.answer = answer.text;
  } else if (answer.text == "missing") {
    // `answer` stays nullopt here, while "" in quotes records an empty value; for -
    // `answerRecorded` stays false too.
    question.answerRecorded = true;
  } else if (answer.text != "-") {
    throw std::runtime_error("the answer must be \"VALUE\", missing or -");
  }
  return question;
}

}  // namespace

std::filesystem::path IniCorpusFolder() {
  return ZQW_INI_CORPUS_DIR;
}

std::vector<IniCorpusQuestion> ReadIniCorpus(const std::filesystem::path& folder) {
  std::ifstream in(folder / "corpus.txt", std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + (folder / "corpus.txt").string());
  std::vector<IniCorpusQuestion> questions;
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    // Binary mode can leave the CR of a CRLF ending, which would otherwise stick to a bare last
    // token: "missing\r" would be refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    try {
      questions.push_back(ParseQuestion(line));
    } catch (const std::runtime_error& error) {
      throw std::runtime_error("corpus.txt line " + std::to_string(lineNumber) + ": " +
                               error.what());
    }
    questions.back().lineNumber = lineNumber;
  }
  return questions;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  // Stream buffer iterators skip no whitespace, so blanks and line ends arrive unchanged.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zqw
