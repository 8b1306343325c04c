// Reading values from an INI file through the platform layer: on Windows the
// system's reader with a buffer that grows until a value fits, elsewhere the
// module's own reader over blocks of the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/ini_file.h"
#include "support/staged_plugin.h"

namespace zqw {
namespace {

class ReadProfileValueTest : public ::testing::Test {
 protected:
  std::string WriteIni(const std::string& contents) {
    return host::WriteIniBeside(directory_, contents).string();
  }

  const host::TemporaryFolder temporary_;
  const std::filesystem::path& directory_ = temporary_.path();
};

TEST_F(ReadProfileValueTest, ReturnsValuesWholeWhateverTheirLength) {
  // 254 characters fit the first buffer; 255, 300, 511 and more need it to grow.
  // Quoted, the lengths next to a buffer's size are where Windows cuts one
  // character shorter than plain values.
  for (const std::size_t length :
       {0u, 1u, 253u, 254u, 255u, 256u, 300u, 510u, 511u, 512u, 70000u}) {
    const std::string value(length, 'v');
    for (const std::string quote : {"", "\"", "'"}) {
      const std::string path =
          WriteIni("[CONFIGURATION]\nDate.ErrorLabel=" + quote + value + quote + "\n");
      EXPECT_EQ(
          platform::ReadProfileValue(path, "CONFIGURATION", "Date.ErrorLabel", "Undefined label"),
          value)
          << length << " characters, quoted with [" << quote << "]";
    }
  }
}

// Files whose size lies next to a multiple of the block the file is read in,
// with the value last, so that its end comes in a block of its own, down to
// a last read of one byte.
TEST_F(ReadProfileValueTest, ReturnsValuesCutByTheEndOfAReadBlockWhole) {
  constexpr std::size_t kBlock = platform::kIniReadBlockSize;
  const std::string head = "[CONFIGURATION]\nDate.ErrorLabel=";
  for (const std::size_t fileSize : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 1}) {
    for (const std::string lineEnd : {"", "\n", "\r\n"}) {
      const std::string value = std::string(fileSize - head.size() - lineEnd.size() - 1, 'v') + "|";
      const std::string path = WriteIni(head + value + lineEnd);
      EXPECT_EQ(platform::ReadProfileValue(path, "CONFIGURATION", "Date.ErrorLabel", "default"),
                value)
          << fileSize << " bytes, line end of " << lineEnd.size();
    }
  }
#if !defined(_WIN32)
  // After a UTF-8 mark on a line of its own, which Windows reads as bytes of
  // that line: a two-byte character cut by the end of the first block, or
  // just before or after it, passes as its two bytes. (Under wine the DLL's
  // system reader decodes it instead: windows_answers.txt of the INI corpus.)
  const std::string mark = "\xEF\xBB\xBF\n";
  for (const std::size_t characterStart : {kBlock - 2, kBlock - 1, kBlock}) {
    const std::string filler(characterStart - mark.size() - head.size(), 'v');
    const std::string path = WriteIni(mark + head + filler + "\xC3\xA9|\n");
    EXPECT_EQ(platform::ReadProfileValue(path, "CONFIGURATION", "Date.ErrorLabel", "default"),
              filler + "\xC3\xA9|")
        << "character at byte " << characterStart;
  }
#endif
}

// Lines whose start spells the key, but whose name is another, cut by the
// end of a read block at each of their bytes: none is taken for the key.
TEST_F(ReadProfileValueTest, PassesOverLinesThatLookLikeTheKeyAcrossABlockEnd) {
  constexpr std::size_t kBlock = platform::kIniReadBlockSize;
  const std::string head = "[CONFIGURATION]\n";
  for (const std::string lookalike :
       {"Date.Error=Label=x", "Date.ErrorLabelX=y", "Date.ErrorLabel x=z", " Date.Error Label=w"}) {
    for (std::size_t cut = 0; cut <= lookalike.size(); ++cut) {
      // A comment line up to where `cut` bytes of the look-alike end the block.
      std::string file = head;
      file.append(kBlock - head.size() - cut - 1, ';').append("\n");
      file.append(lookalike).append("\nDate.ErrorLabel=right\n");
      const std::string path = WriteIni(file);
      EXPECT_EQ(platform::ReadProfileValue(path, "CONFIGURATION", "Date.ErrorLabel", "default"),
                "right")
          << lookalike << ", cut after " << cut << " bytes";
    }
  }
}

TEST_F(ReadProfileValueTest, GivesTheDefaultWhenNothingIsFound) {
  const std::string path = WriteIni("[CONFIGURATION]\nDate.ErrorLabel=Date invalide\n");
  EXPECT_EQ(platform::ReadProfileValue(path, "CONFIGURATION", "Date.ErrorLabel", "Undefined label"),
            "Date invalide");
  EXPECT_EQ(platform::ReadProfileValue(path, "CONFIGURATION", "Other", "Undefined label"),
            "Undefined label");
  EXPECT_EQ(platform::ReadProfileValue(path, "Other", "Date.ErrorLabel", "Undefined label"),
            "Undefined label");
  const std::string missing = (directory_ / "missing.ini").string();
  EXPECT_EQ(
      platform::ReadProfileValue(missing, "CONFIGURATION", "Date.ErrorLabel", "Undefined label"),
      "Undefined label");
  EXPECT_EQ(
      platform::ReadProfileValue(directory_.string(), "CONFIGURATION", "Date.ErrorLabel", "x"),
      "x");
  // A long default is handed back whole as well.
  const std::string longDefault(1000, 'd');
  EXPECT_EQ(platform::ReadProfileValue(missing, "CONFIGURATION", "Date.ErrorLabel", longDefault),
            longDefault);
}

TEST_F(ReadProfileValueTest, AnEmptyValueIsNotTheDefault) {
  const std::string path = WriteIni("[CONFIGURATION]\nDate.ErrorLabel=\n");
  EXPECT_EQ(platform::ReadProfileValue(path, "CONFIGURATION", "Date.ErrorLabel", "Undefined label"),
            "");
}

}  // namespace
}  // namespace zqw
