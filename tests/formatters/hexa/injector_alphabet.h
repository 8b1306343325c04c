#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zqw::test {

// The injector alphabet rebuilt from its rule rather than copied from the
// module's table: the digits, then every capital from A to Z except I, O, Q
// and V; the symbol at index n has the key n, as two upper-case hexadecimal
// digits.

inline std::string InjectorSymbolsByRule() {
  std::string symbols = "0123456789";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (std::string_view("IOQV").find(letter) == std::string_view::npos) symbols += letter;
  }
  return symbols;
}

inline std::string InjectorKey(std::size_t n) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  return {kHexDigits[n / 16], kHexDigits[n % 16]};
}

// An injector code that runs through every key in turn, and its symbols.
struct InjectorCode {
  std::string input;
  std::string symbols;
};

inline InjectorCode InjectorCodeOfPairs(std::size_t pairs) {
  const std::string symbols = InjectorSymbolsByRule();
  InjectorCode code;
  code.input.reserve(2 * pairs);
  code.symbols.reserve(pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::size_t n = i % symbols.size();
    code.input += InjectorKey(n);
    code.symbols += symbols[n];
  }
  return code;
}

}  // namespace zqw::test
