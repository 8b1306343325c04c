// The three code functions as a host calls them: every outcome of each,
// through the plug-in's exports.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formatters/hexa/injector_alphabet.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

class CodeFunctions : public SharedPluginSuite<CodeFunctions> {};

TEST_F(CodeFunctions, HexPairWritesTwoBytesAsDecimalNumbers) {
  ExpectCases(plugin(), "API_XX_XX",
              {
                  {"0A0B", Ok("10.11")},
                  {"0a0b", Ok("10.11")},
                  {"0102", Ok("01.02")},
                  {"0000", Ok("00.00")},
                  {"FFFF", Ok("255.255")},
                  {"640A", Ok("100.10")},
                  {"FF64", Ok("255.100")},
                  {" A B", Ok("10.11")},
              });
}

TEST_F(CodeFunctions, HexPairRefusesBadLengthsAndUnreadableBytes) {
  ExpectCases(plugin(), "API_XX_XX",
              {
                  {"0A0", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"0A0B0", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"", Refused(ZQW_ERROR_BAD_LENGTH)},
                  // A length error wins over unreadable content.
                  {"GGGGG", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"A 0B", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"  0B", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"0G0B", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"0A0G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"0A  ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"0x01", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
              });
}

TEST_F(CodeFunctions, CdCodeLeavesOutOnlyLeadingZeroBytes) {
  ExpectCases(plugin(), "API_CD_XXXX",
              {
                  {"01020304", Ok("CD 1234")},
                  {"00000102", Ok("CD 12")},
                  {"00000C22", Ok("CD 1234")},
                  {"00000005", Ok("CD 5")},
                  {"00000000", Ok("CD 0")},
                  {"00010002", Ok("CD 102")},
                  {"01000203", Ok("CD 1023")},
                  {"01000000", Ok("CD 1000")},
                  {"0000FF00", Ok("CD 2550")},
                  {"000000FF", Ok("CD 255")},
                  {"FFFFFFFF", Ok("CD 255255255255")},
                  {"0A0B0C0D", Ok("CD 10111213")},
                  {"0000000a", Ok("CD 10")},
                  {" 1 2 3 4", Ok("CD 1234")},
              });
}

TEST_F(CodeFunctions, CdCodeRefusesBadLengthsAndUnreadableBytes) {
  ExpectCases(plugin(), "API_CD_XXXX",
              {
                  {"0102030", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"010203040", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"G0000000", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"00000G00", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"0001000G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"0000001 ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
              });
}

TEST_F(CodeFunctions, InjectorCodeWritesOneSymbolPerPair) {
  ExpectCases(plugin(), "API_CODE_INJECTEUR",
              {
                  {"0102030A1F", Ok("123AZ")},
                  {"0001020304050607", Ok("01234567")},
                  {"08090A0B0C0D0E0F", Ok("89ABCDEF")},
                  {"10111213141516171819", Ok("GHJKLMNPRS")},
                  {"1A1B1C1D1E1F", Ok("TUWXYZ")},
                  {"00", Ok("0")},
                  {"1F1F", Ok("ZZ")},
              });
}

TEST_F(CodeFunctions, InjectorCodeRefusesOddLengthsAndPairsThatAreNoKeys) {
  ExpectCases(plugin(), "API_CODE_INJECTEUR",
              {
                  {"1", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"001", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"", Refused(ZQW_ERROR_BAD_LENGTH)},
                  {"0a", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"1f", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"20", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"FF", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"0G", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {" 1", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"1 ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"  ", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
                  {"01021F20", Refused(ZQW_ERROR_UNREADABLE_FIELD)},
              });
}

// The first characters are measured inline and the rest by the C library:
// every length on both sides of that seam, and across it, is measured alike.
TEST_F(CodeFunctions, InjectorCodeMeasuresEveryLengthAlike) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const InjectorCode code = InjectorCodeOfPairs((length + 1) / 2);
    const std::string input = code.input.substr(0, length);
    const bool even = length > 0 && length % 2 == 0;
    EXPECT_EQ(plugin().Call("API_CODE_INJECTEUR", input),
              even ? Ok(code.symbols) : Refused(ZQW_ERROR_BAD_LENGTH))
        << "length " << length;
  }
}

TEST_F(CodeFunctions, InjectorCodeOfAMillionCharacters) {
  auto code = InjectorCodeOfPairs(500000);
  ASSERT_EQ(code.input.size(), 1000000u);
  EXPECT_EQ(plugin().Call("API_CODE_INJECTEUR", code.input), Ok(code.symbols));

  // Every pair is looked at, the last one too.
  code.input.replace(code.input.size() - 2, 2, "20");
  EXPECT_EQ(plugin().Call("API_CODE_INJECTEUR", code.input), Refused(ZQW_ERROR_UNREADABLE_FIELD));
}

}  // namespace
}  // namespace zqw::test
