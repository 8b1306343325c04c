#pragma once

#include <string>
#include <string_view>

namespace zqw::zqwfmt {

// The longest part of a refused input that a message repeats: enough to
// recognise a value, short enough that a refused megabyte line stays one line.
inline constexpr std::size_t kShownInputBytes = 64;

// `text` with every byte that is not printable ASCII, a quote or a backslash
// escaped as QuotedForMessage escapes it, whole and without quotes.
std::string EscapedForMessage(std::string_view text);

// `input` as a message shows it, safe to print on any terminal: between
// double quotes, with printable ASCII as it is, a quote or backslash preceded
// by a backslash, tab, CR and LF as \t \r \n, and every other byte (control
// bytes, bytes above 0x7E, a byte-order mark) as \xHH. An input longer than
// kShownInputBytes is cut there and followed by ... and its full length.
std::string QuotedForMessage(std::string_view input);
// The same, appended to `text`.
void AppendQuotedForMessage(std::string& text, std::string_view input);

}  // namespace zqw::zqwfmt
