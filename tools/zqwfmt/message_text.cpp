/*
 * Turns raw bytes into printable ASCII for messages, one byte at a time through a single escaping
 * step that the whole form and the cut, quoted form share.
 */
#include "message_text.h"

namespace zqw::zqwfmt {
namespace {

void AppendEscaped(std::string& text, char byte) {
  switch (byte) {
    case '"':
      text += "\\\"";
      return;
    case '\\':
      text += "\\\\";
      return;
    case '\t':
      text += "\\t";
      return;
    case '\r':
      text += "\\r";
      return;
    case '\n':
      text += "\\n";
      return;
    default:
      break;
  }
  // Where char is signed, 0xEF would be negative and index outside the digits below; unsigned, it
  // gives \xEF.
  const auto code = static_cast<unsigned char>(byte);
  if (code >= 0x20 && code <= 0x7E) {
    text += byte;
    return;
  }
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  text += "\\x";
  text += kHexDigits[code >> 4];
  text += kHexDigits[code & 0x0F];
}

}  // namespace

std::string EscapedForMessage(std::string_view text) {
  std::string escaped;
  for (const char byte : text) AppendEscaped(escaped, byte);
  return escaped;
}

std::string QuotedForMessage(std::string_view input) {
  std::string text;
  AppendQuotedForMessage(text, input);
  return text;
}

void AppendQuotedForMessage(std::string& text, std::string_view input) {
  // The cut counts input bytes before escaping, so 64 bytes of 0x01 show as 256 characters.
  const std::string_view shown = input.substr(0, kShownInputBytes);
  text += '"';
  for (const char byte : shown) AppendEscaped(text, byte);
  text += '"';
  if (shown.size() < input.size()) {
    text.append("... (").append(std::to_string(input.size())).append(" bytes)");
  }
}

}  // namespace zqw::zqwfmt
