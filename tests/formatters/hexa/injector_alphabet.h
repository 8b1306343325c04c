#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zqw::test {

// The injector alphabet as its rule reads, built apart from the module's
// table: symbol number n is the n-th of the ten digits followed by the
// upper-case letters without I, O, Q and V, and its key is n in two
// upper-case hexadecimal digits.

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
