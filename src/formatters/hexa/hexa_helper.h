#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "formatters/kit/format_handler.h"

namespace zqw {

// A letter of the injector alphabet and the input's two-character key for it.
struct InjectorSymbol {
  std::string_view key;
  char symbol;
};

// The injector alphabet, 32 rows: 0 to 9, then A to Z less the four letters
// a reader could take for a digit or for each other (I, O, Q, V). A row's key
// is its index written as two upper-case hexadecimal digits; no other text is
// a key (not "0a", not "20").
inline constexpr std::array<InjectorSymbol, 32> kInjectorSymbols{{
    {"00", '0'}, {"01", '1'}, {"02", '2'}, {"03", '3'}, {"04", '4'}, {"05", '5'}, {"06", '6'},
    {"07", '7'}, {"08", '8'}, {"09", '9'}, {"0A", 'A'}, {"0B", 'B'}, {"0C", 'C'}, {"0D", 'D'},
    {"0E", 'E'}, {"0F", 'F'}, {"10", 'G'}, {"11", 'H'}, {"12", 'J'}, {"13", 'K'}, {"14", 'L'},
    {"15", 'M'}, {"16", 'N'}, {"17", 'P'}, {"18", 'R'}, {"19", 'S'}, {"1A", 'T'}, {"1B", 'U'},
    {"1C", 'W'}, {"1D", 'X'}, {"1E", 'Y'}, {"1F", 'Z'},
}};

// The symbols alone, in the rows' order, for a lookup that has a key's row.
inline constexpr auto kInjectorSymbolsByRow = [] {
  std::array<char, kInjectorSymbols.size()> symbols{};
  for (std::size_t row = 0; row < symbols.size(); ++row)
    symbols[row] = kInjectorSymbols[row].symbol;
  return symbols;
}();

// The helper of the three code functions, which read bytes as two hexadecimal
// digits each, first byte first. Each call makes its own: it only refers to a
// constant alphabet, so making one allocates nothing and cannot fail.
class C_ZQWFormattingHexa final {
 public:
  // "API_XX_XX": two bytes as two decimal numbers of at least two digits
  // joined by a period (0A0B gives 10.11).
  Status FormatHexPair(std::string_view input, OutputText& output, ErrorCodeOut error) const;

  // "API_CD_XXXX": four bytes as "CD " and their decimal numbers run
  // together, leading zero bytes left out (00000102 gives CD 12).
  Status FormatCdCode(std::string_view input, OutputText& output, ErrorCodeOut error) const;

  // "API_CODE_INJECTEUR": any even, non-zero number of characters, each pair
  // a key of the alphabet, as one symbol per pair (0102030A1F gives 123AZ).
  Status FormatInjectorCode(std::string_view input, OutputText& output, ErrorCodeOut error) const;

 private:
  std::span<const char, kInjectorSymbols.size()> symbols_ = kInjectorSymbolsByRow;
};

}  // namespace zqw
