// ReadNumericField against the rule it stands for: standard formatted
// extraction of an unsigned number from a text stream in the C locale,
// accepted only if it ran to the end of the text. Signs and a "0x" prefix,
// which the stream's extraction takes but our fields never hold, are refused
// on purpose and left out of the comparison.

#include "formatters/kit/numeric_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace zqw {
namespace {

std::optional<std::uint32_t> ReadByStream(const std::string& text, NumericBase base) {
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  stream >> (base == NumericBase::kHexadecimal ? std::hex : std::dec);
  unsigned value = 0;
  stream >> value;
  if (stream.fail() || !stream.eof()) return std::nullopt;
  return value;
}

bool IsCLocaleBlank(char c) {
  return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos;
}

// Texts on which the stream's rule is not ours: a sign, or a 0x prefix in
// base 16, after the leading blanks.
bool HasSignOrPrefix(const std::string& text, NumericBase base) {
  std::size_t i = 0;
  while (i < text.size() && IsCLocaleBlank(text[i])) ++i;
  if (i == text.size()) return false;
  if (text[i] == '+' || text[i] == '-') return true;
  return base == NumericBase::kHexadecimal && text[i] == '0' && i + 1 < text.size() &&
         (text[i + 1] == 'x' || text[i + 1] == 'X');
}

void ExpectSameAsStream(const std::string& text, NumericBase base) {
  if (HasSignOrPrefix(text, base)) {
    EXPECT_EQ(ReadNumericText(text, base), std::nullopt) << "sign or prefix accepted: " << text;
    return;
  }
  ASSERT_EQ(ReadNumericText(text, base), ReadByStream(text, base))
      << "text \"" << text << "\" (" << text.size() << " bytes) in base " << static_cast<int>(base);
}

class NumericFieldRule : public ::testing::TestWithParam<NumericBase> {};

TEST_P(NumericFieldRule, EqualsStreamExtractionOnEveryTwoByteSlice) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string text{static_cast<char>(first), static_cast<char>(second)};
      ExpectSameAsStream(text, GetParam());
      if (HasFailure()) return;
    }
  }
}

TEST_P(NumericFieldRule, EqualsStreamExtractionOnRandomLongerSlices) {
  // Mostly the characters that matter (digits, letters around the base's
  // last digit, blanks), with any byte now and then.
  const std::string likely = "0123456789abcdefgABCDEFGxX +-\t\n\v\f\r";
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::size_t> pickLikely(0, likely.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::bernoulli_distribution rare(0.05);
  for (const std::size_t length : {std::size_t{4}, std::size_t{8}}) {
    for (int sample = 0; sample < 200000; ++sample) {
      std::string text(length, '\0');
      for (char& c : text) {
        c = rare(random) ? static_cast<char>(anyByte(random)) : likely[pickLikely(random)];
      }
      ExpectSameAsStream(text, GetParam());
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothBases, NumericFieldRule,
                         ::testing::Values(NumericBase::kDecimal, NumericBase::kHexadecimal),
                         [](const auto& param) {
                           return param.param == NumericBase::kDecimal ? "Decimal" : "Hexadecimal";
                         });

TEST(NumericField, ReadsTheSliceAlone) {
  const std::string_view input = "0C0B 7x";
  EXPECT_EQ(ReadNumericField(input, 0, 2, NumericBase::kHexadecimal), 12u);
  EXPECT_EQ(ReadNumericField(input, 2, 2, NumericBase::kHexadecimal), 11u);
  EXPECT_EQ(ReadNumericField(input, 4, 2, NumericBase::kDecimal), 7u);
  EXPECT_EQ(ReadNumericField(input, 5, 2, NumericBase::kDecimal), std::nullopt);
}

TEST(NumericField, WholeTextExamples) {
  EXPECT_EQ(ReadNumericText("0001E240", NumericBase::kHexadecimal), 123456u);
  EXPECT_EQ(ReadNumericText("  FFFFFF", NumericBase::kHexadecimal), 16777215u);
  EXPECT_EQ(ReadNumericText("FFFFFF  ", NumericBase::kHexadecimal), std::nullopt);
  EXPECT_EQ(ReadNumericText("FFFFFFFF", NumericBase::kHexadecimal), 4294967295u);
  EXPECT_EQ(ReadNumericText("100000000", NumericBase::kHexadecimal), std::nullopt);
  EXPECT_EQ(ReadNumericText("", NumericBase::kDecimal), std::nullopt);
  EXPECT_EQ(ReadNumericText("0x1A", NumericBase::kHexadecimal), std::nullopt);
  EXPECT_EQ(ReadNumericText("+7", NumericBase::kDecimal), std::nullopt);
}

TEST(NumericField, IgnoresTheGlobalLocale) {
  // A host may set any locale; white space and digits stay those of "C".
  const std::locale previous = std::locale::global(std::locale::classic());
  for (const char* name : {"C.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"}) {
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
      continue;  // not installed here
    }
    EXPECT_EQ(ReadNumericText(" 1a", NumericBase::kHexadecimal), 26u) << name;
    EXPECT_EQ(ReadNumericText("\xA0"
                              "1",
                              NumericBase::kDecimal),
              std::nullopt)
        << name;
  }
  std::locale::global(previous);
}

}  // namespace
}  // namespace zqw
