// The INI reader on a Windows whose ANSI code page takes two bytes for most
// characters (932, Japanese; the test runs with wine's Japanese locale): the
// system's reader counts characters where the module's buffers count bytes,
// so a label of more characters than fit the first buffer's bytes takes the
// reader's cut path and must still come back whole, byte for byte.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

constexpr UINT kJapaneseCodePage = 932;

// Three characters of code page 932 whose second bytes are ASCII ones: a
// brace (日 is 93 FA, 本 96 7B), and the backslash of ソ (83 5C).
constexpr std::string_view kThreeCharacters = "\x93\xFA\x96\x7B\x83\x5C";

// `count` double-byte characters, after `prefix` (single-byte ones), which
// shifts where the characters meet the ends of the buffers.
std::string DoubleByteLabel(std::string_view prefix, std::size_t count) {
  std::string label(prefix);
  for (std::size_t character = 0; character < count; ++character) {
    label += kThreeCharacters.substr((character % 3) * 2, 2);
  }
  return label;
}

TEST(DoubleByteCodePage, LongLabelsComeBackWhole) {
  ASSERT_EQ(GetACP(), kJapaneseCodePage) << "the test needs wine's Japanese locale";
  // The first buffer holds 255 bytes: 127 characters fit, 128 do not; a
  // single-byte prefix moves the edge by one byte; 300 characters need a
  // third pass.
  for (const std::string_view prefix : {"", "x"}) {
    for (const std::size_t count :
         {std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{129}, std::size_t{255},
          std::size_t{256}, std::size_t{300}}) {
      const std::string label = DoubleByteLabel(prefix, count);
      SCOPED_TRACE("prefix \"" + std::string(prefix) + "\", " + std::to_string(count) +
                   " double-byte characters");
      const StagedPlugin plugin("[CONFIGURATION]\nDate.ErrorLabel=" + label + "\n");
      EXPECT_EQ(plugin.Call("API_DATE_from_JJMMAA_UNM", "200C0F"), Ok(label));
    }
  }
}

}  // namespace
}  // namespace zqw::test
