// The injector alphabet of C_ZQWFormattingHexa against its rule, on every
// two-byte text (including those a host cannot pass, such as a NUL byte).

#include "formatters/hexa/formatting_hexa.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace zqw {
namespace {

// The alphabet as its rule reads, built apart from the module's table: number
// n is the key of n in two upper-case hexadecimal digits, and the symbol at
// position n of the digits followed by the upper-case letters without I, O, Q
// and V.
std::map<std::string, char> ExpectedAlphabet() {
  std::string symbols = "0123456789";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (std::string_view("IOQV").find(letter) == std::string_view::npos) symbols += letter;
  }
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::map<std::string, char> alphabet;
  for (std::size_t n = 0; n < symbols.size(); ++n) {
    alphabet[{kHexDigits[n / 16], kHexDigits[n % 16]}] = symbols[n];
  }
  return alphabet;
}

TEST(FormattingHexa, InjectorCodeOfEveryPairFollowsTheAlphabet) {
  const auto alphabet = ExpectedAlphabet();
  ASSERT_EQ(alphabet.size(), 32u);
  const C_ZQWFormattingHexa hexa;
  for (int high = 0; high < 256; ++high) {
    for (int low = 0; low < 256; ++low) {
      const std::string pair{static_cast<char>(high), static_cast<char>(low)};
      OutputText output;
      ErrorCode error = ErrorCode::kPending;
      const Status status = hexa.FormatInjectorCode(pair, output, error);
      const auto key = alphabet.find(pair);
      if (key == alphabet.end()) {
        ASSERT_EQ(status, Status::kFailure) << "bytes " << high << ", " << low;
        ASSERT_EQ(error, ErrorCode::kUnreadableField) << "bytes " << high << ", " << low;
      } else {
        ASSERT_EQ(status, Status::kOk) << pair;
        ASSERT_EQ(error, ErrorCode::kNone) << pair;
        ASSERT_EQ(output, std::string_view(&key->second, 1)) << pair;
      }
    }
  }
}

}  // namespace
}  // namespace zqw
