// The version resources of the built DLL and zqwfmt.exe, read back the way
// Windows' file properties and installers read them.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

// French (0x040C) with the Unicode code page (1200): the one block.
constexpr WORD kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
constexpr WORD kUnicodeCodePage = 1200;
// 1200 is 0x04B0 in hexadecimal, so the block's name is the language 040C followed by the code
// page 04B0. A change to either constant above needs the same change here.
constexpr const char* kStringBlock = "\\StringFileInfo\\040C04B0\\";

// The length -1 makes both calls count the terminating NUL: "1, 4, 0, 0" has 10 characters and
// gives a size of 11, which pop_back brings back to 10.
std::string ToAnsi(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
  ansi.pop_back();  // the NUL
  return ansi;
}

// Widens each char on its own, which is right for ASCII alone; the accented description therefore
// has to stay a wide string from the start.
std::wstring ToWide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// EnumResourceLanguagesA calls this for each language it finds. The last argument carries the
// address of the caller's vector, and TRUE asks for the next language.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages) {
  reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
  return TRUE;
}

const std::wstring kLibraryDescription = L"Biblioth\u00E8que de liens dynamiques ZQWFormattingAPI";

// What each shipped file's resource says of it.
struct ShippedFile {
  std::string fileName;
  DWORD fileType;
  std::wstring description;
};

// Both shipped files are looked for in the built DLL's folder, so the executable has to be there
// too.
std::filesystem::path PathOf(const ShippedFile& file) {
  return BuiltLibraryPath().parent_path() / file.fileName;
}

class VersionResource : public ::testing::TestWithParam<ShippedFile> {
 protected:
  void SetUp() override {
    const std::string path = PathOf(GetParam()).string();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << path << " has no version resource (error " << GetLastError() << ")";
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block_.data()));
  }

  // What VerQueryValueA gives for `name`: its address and length, or
  // {nullptr, 0} if absent.
  std::pair<const void*, UINT> QueryA(const std::string& name) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block_.data(), name.c_str(), &value, &length)) return {nullptr, 0};
    return {value, length};
  }

  // The pointers QueryA returns lead into this block, so they hold only while it stays unchanged.
  std::vector<std::uint8_t> block_;
};

TEST_P(VersionResource, FixedVersionIsOneFourZeroZeroForFileAndProduct) {
  const auto [value, length] = QueryA("\\");
  // An absent value comes back from QueryA with length 0, so this check also stops the test before
  // a null pointer is read.
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto& fixed = *static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first: (4, 1) is 0x00010004, major 1 and minor 4. The LS half
  // holds the last two numbers, 0 and 0.
  EXPECT_EQ(fixed.dwFileVersionMS, MAKELONG(4, 1));
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);
  EXPECT_EQ(fixed.dwProductVersionMS, MAKELONG(4, 1));
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(fixed.dwFileType, GetParam().fileType);
}

TEST_P(VersionResource, HasOneTranslationFrenchUnicode) {
  const auto [value, length] = QueryA("\\VarFileInfo\\Translation");
  ASSERT_EQ(length, 2 * sizeof(WORD)) << "one language and code page pair";
  const auto* translation = static_cast<const WORD*>(value);
  EXPECT_EQ(translation[0], kFrench);
  EXPECT_EQ(translation[1], kUnicodeCodePage);

  // The resource itself is filed under that language only.
  const HMODULE module =
      LoadLibraryExA(PathOf(GetParam()).string().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  std::vector<WORD> languages;
  // Mapping the file as data is enough for the enumeration and runs none of its code. The callback
  // copies each language into the vector, so the comparison can follow FreeLibrary; it fails on a
  // missing language as well as on a second one.
  EnumResourceLanguagesA(module, MAKEINTRESOURCEA(16) /* RT_VERSION */,
                         MAKEINTRESOURCEA(VS_VERSION_INFO), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  FreeLibrary(module);
  EXPECT_EQ(languages, std::vector<WORD>{kFrench});
}

TEST_P(VersionResource, EveryTextReadsBackExactly) {
  const ShippedFile& file = GetParam();
  const std::wstring fileName = ToWide(file.fileName);
  // InternalName is the file name up to its last dot, so zqwfmt.exe expects zqwfmt. ProductName is
  // the library's description for the executable as well.
  const struct {
    const char* name;
    std::wstring expected;
  } kFields[] = {
      {"FileDescription", file.description},
      {"FileVersion", L"1, 4, 0, 0"},
      {"InternalName", fileName.substr(0, fileName.rfind(L'.'))},
      {"OriginalFilename", fileName},
      {"ProductName", kLibraryDescription},
      {"ProductVersion", L"1, 4, 0, 0"},
  };
  for (const auto& field : kFields) {
    // Through the ANSI functions, as the host's code page shows it ...
    const auto [ansi, ansiLength] = QueryA(kStringBlock + std::string(field.name));
    ASSERT_NE(ansi, nullptr) << field.name << " is missing";
    EXPECT_EQ(std::string(static_cast<const char*>(ansi)), ToAnsi(field.expected)) << field.name;

    // ... and as the UTF-16 text stored, where a mangled accent cannot hide.
    void* wide = nullptr;
    UINT wideLength = 0;
    const std::wstring wideName = ToWide(kStringBlock + std::string(field.name));
    ASSERT_TRUE(VerQueryValueW(block_.data(), wideName.c_str(), &wide, &wideLength));
    EXPECT_TRUE(std::wstring(static_cast<const wchar_t*>(wide)) == field.expected) << field.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ShippedFiles, VersionResource,
    ::testing::Values(ShippedFile{"ZQWFormattingAPI.dll", VFT_DLL, kLibraryDescription},
                      ShippedFile{"zqwfmt.exe", VFT_APP,
                                  L"Convertisseur en ligne de commande ZQWFormattingAPI"}),
    [](const ::testing::TestParamInfo<ShippedFile>& shipped) {
      // GoogleTest wants unique names without dots, which rules out the file names themselves. A
      // further entry that is not a DLL would also come out as Zqwfmt, so it needs a name of its
      // own here.
      return shipped.param.fileType == VFT_DLL ? std::string("Library") : std::string("Zqwfmt");
    });

}  // namespace
}  // namespace zqw::test
