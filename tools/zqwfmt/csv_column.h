#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zqw::zqwfmt {

// One field of a delimited log line, as CSV writes it: fields are separated by
// one byte; a field that begins with a double quote runs to the next lone
// double quote, may hold separators, and writes a quote inside as two. Any
// other field is taken as it stands, quotes included. A line is one record: a
// quoted field does not continue on the next line.
struct ColumnField {
  enum class Found { kYes, kNoSuchColumn, kUnclosedQuote };

  Found found = Found::kNoSuchColumn;
  std::size_t begin = 0;  // the field's bytes in the line, its quotes included
  std::size_t end = 0;
  bool quoted = false;
  std::size_t columns = 0;  // with kNoSuchColumn: how many the line has from `begin` on
};

// Finds field `column` of `line`, counted from 1 for the field that begins at
// `begin` (the start of the line, or one past a separator).
ColumnField FindColumn(std::string_view line, std::size_t column, char separator,
                       std::size_t begin = 0);

// Makes `value` the value a found field holds: its bytes, unquoted when it is
// quoted.
void AssignFieldValue(std::string& value, std::string_view line, const ColumnField& field);

// Whether `value` must be quoted to stay one field: it holds the separator,
// a double quote, CR or LF.
bool NeedsQuotes(std::string_view value, char separator);

// Appends `value` to `line` as a field: quoted when the field it replaces was
// quoted or when it holds the separator, a double quote, CR or LF, so that the
// line keeps its columns.
void AppendField(std::string& line, std::string_view value, bool wasQuoted, char separator);

}  // namespace zqw::zqwfmt
