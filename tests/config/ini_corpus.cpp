/*
 * Loads the questions of an INI test corpus, each a file, a section and a key with an optional
 * answer, and a second list of answers that replace or extend them. ReadLines feeds each line that
 * is neither empty nor a comment to a parser, which splits it into tokens, checks their number and
 * quoting and fills one row. ReadWindowsAnswers lays the second list over the first. Malformed
 * lines and files that cannot be opened end in std::runtime_error, so no caller gets a partial
 * list.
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
  // Tells a value from a marker: a quoted "missing", "-" or "*" is literal text, while the bare
  // word has a special meaning to the parsers.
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
    // A backslash at the very end leaves position at line.size(), so the check after the loop
    // reports an unterminated quote.
    if (++position == line.size()) break;
    switch (line[position]) {
      case 't':
        token.text += '\t';
        break;
      case 'x':
        // Position is on the x here, so both digits must lie at position + 1 and position + 2. For
        // \x41 the result is 4 * 16 + 1 = 65, the letter A.
        if (position + 2 >= line.size()) throw std::runtime_error("\\x needs two hex digits");
        token.text +=
            static_cast<char>(HexDigit(line[position + 1]) * 16 + HexDigit(line[position + 2]));
        // Skips the two digits only as far as the second; the loop's own increment steps past it.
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

// A quote opens a quoted token only where a token starts; inside a bare word it is an ordinary
// character. Blanks after a closing quote are not required, so "a"b gives two tokens.
std::vector<Token> SplitTokens(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t position = 0;
  while (position < line.size()) {
    if (line[position] == ' ' || line[position] == '\t') {
      ++position;
    } else if (line[position] == '"') {
      tokens.push_back(ReadQuoted(line, position));
    } else {
      // For the last word find_first_of returns npos, which min cuts down to the line's length.
      const std::size_t end = std::min(line.find_first_of(" \t", position), line.size());
      tokens.push_back({std::string(line.substr(position, end - position)), false});
      position = end;
    }
  }
  return tokens;
}

// A quoted answer is recorded with its text, even when empty. A bare missing is recorded without
// setting a value, and a bare - leaves the question untouched, as one with no recorded answer.
void ReadAnswer(const Token& answer, IniCorpusQuestion& question) {
  if (answer.quoted) {
    question.answerRecorded = true;
    question.answer = answer.text;
  } else if (answer.text == "missing") {
    question.answerRecorded = true;
  } else if (answer.text != "-") {
    throw std::runtime_error("the answer must be \"VALUE\", missing or -");
  }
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
  ReadAnswer(tokens[3], question);
  return question;
}

WindowsDifference ParseDifference(std::string_view line) {
  const std::vector<Token> tokens = SplitTokens(line);
  const bool everyKey = tokens.size() == 5 && !tokens[2].quoted && tokens[2].text == "*";
  if (tokens.size() != 5 || tokens[0].quoted || !tokens[1].quoted ||
      !(tokens[2].quoted || everyKey) || tokens[4].quoted) {
    throw std::runtime_error("expected: FILE \"SECTION\" (\"KEY\" | *) ANSWER SOURCE");
  }
  WindowsDifference difference;
  difference.question.file = tokens[0].text;
  difference.question.section = tokens[1].text;
  if (!everyKey) difference.question.key = tokens[2].text;
  difference.everyKey = everyKey;
  difference.source = tokens[4].text;
  ReadAnswer(tokens[3], difference.question);
  if (!difference.question.answerRecorded) throw std::runtime_error("Windows' answer is needed");
  return difference;
}

// The two overloads let ReadLines number either kind of row without knowing where the row keeps
// its number.
int& LineNumber(IniCorpusQuestion& question) {
  return question.lineNumber;
}

int& LineNumber(WindowsDifference& difference) {
  return difference.question.lineNumber;
}

// Each line of `name` in `folder` that is no comment, parsed by `parse`, with
// its line number.
template <typename Parse>
auto ReadLines(const std::filesystem::path& folder, const char* name, Parse parse) {
  std::ifstream in(folder / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + (folder / name).string());
  std::vector<decltype(parse(std::string_view()))> rows;
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    // Binary mode keeps the carriage return of a CRLF ending, which would otherwise stick to a
    // bare last token or form an extra token after a quoted one.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a # in the first column marks a comment. A line of blanks alone is not skipped: it
    // yields no tokens and the parser refuses it.
    if (line.empty() || line.front() == '#') continue;
    try {
      rows.push_back(parse(line));
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(std::string(name) + " line " + std::to_string(lineNumber) + ": " +
                               error.what());
    }
    LineNumber(rows.back()) = lineNumber;
  }
  return rows;
}

}  // namespace

std::filesystem::path IniCorpusFolder() {
  return ZQW_INI_CORPUS_DIR;
}

std::vector<IniCorpusQuestion> ReadIniCorpus(const std::filesystem::path& folder) {
  return ReadLines(folder, "corpus.txt", ParseQuestion);
}

std::vector<WindowsDifference> ReadWindowsDifferences(const std::filesystem::path& folder) {
  return ReadLines(folder, "windows_answers.txt", ParseDifference);
}

// With everyKey set, the key is not compared, so one row covers each question about that file and
// section.
bool Covers(const WindowsDifference& difference, const IniCorpusQuestion& question) {
  return difference.question.file == question.file &&
         difference.question.section == question.section &&
         (difference.everyKey || difference.question.key == question.key);
}

std::vector<IniCorpusQuestion> ReadWindowsAnswers(const std::filesystem::path& folder) {
  std::vector<IniCorpusQuestion> questions = ReadIniCorpus(folder);
  const std::vector<WindowsDifference> differences = ReadWindowsDifferences(folder);
  for (IniCorpusQuestion& question : questions) {
    for (const WindowsDifference& difference : differences) {
      if (!Covers(difference, question)) continue;
      // Where several differences cover one question, the last in file order wins.
      question.answerRecorded = true;
      question.answer = difference.question.answer;
    }
  }
  for (const WindowsDifference& difference : differences) {
    const bool asked = std::ranges::any_of(
        questions, [&](const IniCorpusQuestion& question) { return Covers(difference, question); });
    // A row for every key names no single key to ask about, so it is never added. An added
    // question keeps its line number in windows_answers.txt, and since it joins the list searched
    // above, a later row for the same key is not added again.
    if (!difference.everyKey && !asked) questions.push_back(difference.question);
  }
  return questions;
}

// Binary mode and stream buffer iterators keep line endings and blanks as they are in the file.
std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zqw
