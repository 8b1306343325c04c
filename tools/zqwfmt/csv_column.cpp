#include "csv_column.h"

#include <algorithm>
#include <cstring>

namespace zqw::zqwfmt {
namespace {

constexpr char kQuote = '"';

// The end of the quoted field that opens at `begin` (one past its closing
// quote), or npos when the line ends inside it.
std::size_t QuotedFieldEnd(std::string_view line, std::size_t begin) {
  for (std::size_t position = begin + 1;;) {
    position = line.find(kQuote, position);
    if (position == std::string_view::npos) return position;
    if (position + 1 < line.size() && line[position + 1] == kQuote) {
      position += 2;  // a doubled quote stands for one
      continue;
    }
    return position + 1;
  }
}

}  // namespace

ColumnField FindColumn(std::string_view line, std::size_t column, char separator,
                       std::size_t begin) {
  ColumnField field;
  for (std::size_t number = 1;; ++number) {
    field.quoted = begin < line.size() && line[begin] == kQuote;
    std::size_t end = 0;
    if (field.quoted) {
      end = QuotedFieldEnd(line, begin);
      // A closing quote must end the field: what follows it is a separator
      // or the end of the line.
      if (end == std::string_view::npos || (end < line.size() && line[end] != separator)) {
        field.found = ColumnField::Found::kUnclosedQuote;
        return field;
      }
    } else {
      const void* found = std::memchr(line.data() + begin, separator, line.size() - begin);
      end = found != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(found) - line.data())
                : line.size();
    }
    if (number == column) {
      field.found = ColumnField::Found::kYes;
      field.begin = begin;
      field.end = end;
      return field;
    }
    if (end == line.size()) {
      field.columns = number;
      return field;
    }
    begin = end + 1;
  }
}

void AssignFieldValue(std::string& value, std::string_view line, const ColumnField& field) {
  const std::string_view bytes = line.substr(field.begin, field.end - field.begin);
  if (!field.quoted) {
    value.assign(bytes);
    return;
  }
  value.clear();
  const std::string_view inner = bytes.substr(1, bytes.size() - 2);
  for (std::size_t position = 0; position < inner.size(); ++position) {
    value += inner[position];
    if (inner[position] == kQuote) ++position;  // the second of a doubled quote
  }
}

bool NeedsQuotes(std::string_view value, char separator) {
  // A plain loop: values are a few bytes, for which a search per special
  // byte costs more than the value. Most bytes of an output lie above the
  // quote, which one comparison tells.
  for (const char byte : value) {
    if (byte == separator) return true;
    if (static_cast<unsigned char>(byte) > static_cast<unsigned char>(kQuote)) continue;
    if (byte == kQuote || byte == '\r' || byte == '\n') return true;
  }
  return false;
}

void AppendField(std::string& line, std::string_view value, bool wasQuoted, char separator) {
  if (!wasQuoted && !NeedsQuotes(value, separator)) {
    line += value;
    return;
  }
  line += kQuote;
  for (const char byte : value) {
    line += byte;
    if (byte == kQuote) line += kQuote;
  }
  line += kQuote;
}

}  // namespace zqw::zqwfmt
