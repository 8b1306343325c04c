/*
 * Converts between UTF-8-style bytes, UTF-16 code units and Windows-1252. One decoding loop serves
 * both the conversions out of UTF-8 and the validity check, which differ only in the callbacks
 * they pass; one encoder serves the other direction. A lone surrogate passes through both as three
 * bytes, so it survives a round trip.
 */
#include "utf16_text.h"

#include "windows_1252.h"

namespace zqw::zqwfmt {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Calls `take` with each code unit of UTF-8 text, and `invalid` for each byte
// that begins no whole sequence.
template <typename Take, typename Invalid>
void ForEachUnit(std::string_view text, Take take, Invalid invalid) {
  for (std::size_t position = 0; position < text.size();) {
    const auto lead = static_cast<unsigned char>(text[position]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC0 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF8 ? 4
                                             : 0;
    // Checked before the continuation bytes are read, so that a sequence cut short is not indexed
    // past the end.
    if (length == 0 || position + length > text.size()) {
      invalid();
      ++position;
      continue;
    }
    // Keeps the lead's payload bits: for length 3 the mask is 0x0F, so 0xE2 leaves 0x02.
    char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    bool whole = true;
    for (std::size_t next = 1; next < length; ++next) {
      const auto byte = static_cast<unsigned char>(text[position + next]);
      whole = whole && (byte & 0xC0) == 0x80;
      code = (code << 6) | (byte & 0x3F);
    }
    if (!whole || code > 0x10FFFF) {
      invalid();
      // Only the lead is skipped: E2 41 42 gives one invalid byte, then 'A' and 'B'.
      ++position;
      continue;
    }
    position += length;
    if (code < 0x10000) {
      take(static_cast<char16_t>(code));
    } else {
      // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
      code -= 0x10000;
      take(static_cast<char16_t>(0xD800 + (code >> 10)));
      take(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
  }
}

}  // namespace

void AppendUnitAsUtf8(std::string& text, char16_t unit) {
  if (unit < 0x80) {
    text += static_cast<char>(unit);
  } else if (unit < 0x800) {
    text += static_cast<char>(0xC0 | (unit >> 6));
    text += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (unit >> 12));
    text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

void AppendWindows1252AsUtf8(std::string& text, std::string_view bytes) {
  for (const char byte : bytes) AppendUnitAsUtf8(text, Windows1252ToUtf16(byte));
}

std::string Utf8ToWindows1252(std::string_view text) {
  std::string bytes;
  // No sequence gives more units than it has bytes, so this capacity suffices.
  bytes.reserve(text.size());
  const auto take = [&bytes](char16_t unit) { bytes += Utf16ToWindows1252(unit); };
  ForEachUnit(text, take, [&take] { take(kReplacement); });
  return bytes;
}

void AppendAsUtf16(std::string& bytes, std::string_view text, bool bigEndian) {
  const auto take = [&bytes, bigEndian](char16_t unit) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  };
  ForEachUnit(text, take, [&take] { take(kReplacement); });
}

// Empty text triggers neither callback and so counts as UTF-8.
bool IsUtf8(std::string_view text) {
  bool whole = true;
  ForEachUnit(
      text, [](char16_t) {}, [&whole] { whole = false; });
  return whole;
}

}  // namespace zqw::zqwfmt
