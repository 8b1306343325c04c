#include "ini_reader.h"

#include <cstddef>

namespace zqw {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A value written between one pair of matching quotes stands for what lies
// between them.
std::string_view StripMatchingQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The next line of `contents` from `position`, without its end (LF, CRLF or
// CR alone); `position` moves past the end.
std::string_view NextLine(std::string_view contents, std::size_t& position) {
  const std::size_t end = contents.find_first_of("\r\n", position);
  const std::size_t stop = end == std::string_view::npos ? contents.size() : end;
  const std::string_view line = contents.substr(position, stop - position);
  position = stop;
  if (position < contents.size() && contents[position] == '\r') ++position;
  if (position < contents.size() && contents[position] == '\n') ++position;
  return line;
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view contents, std::string_view section,
                                        std::string_view key) {
  bool inSection = false;
  std::size_t position = 0;
  while (position < contents.size()) {
    const std::string_view line = TrimBlanks(NextLine(contents, position));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      const std::string_view name =
          line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      if (inSection) return std::nullopt;
      inSection = EqualsIgnoringAsciiCase(TrimBlanks(name), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualsIgnoringAsciiCase(TrimBlanks(line.substr(0, equals)), key)) continue;
    return std::string(StripMatchingQuotes(TrimBlanks(line.substr(equals + 1))));
  }
  return std::nullopt;
}

}  // namespace zqw
