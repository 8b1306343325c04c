// The module's full path as the Windows loader gives it.

#include "module/module_file_name.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

// The Win32 form of a path that may exceed MAX_PATH.
std::wstring LongForm(const std::filesystem::path& path) {
  return L"\\\\?\\" + path.wstring();
}

// A copy of the built DLL at the end of a path longer than the 1024-byte
// buffer that the module's path is first read into.
class DeeplyStagedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTemporaryDirectory();
    std::filesystem::path directory = root_;
    while (directory.string().size() < 1100) {
      directory /= std::string(200, 'd');
      ASSERT_TRUE(CreateDirectoryW(LongForm(directory).c_str(), nullptr)) << GetLastError();
    }
    library_ = directory / "ZQWFormattingAPI.dll";
    ASSERT_TRUE(CopyFileW(BuiltLibraryPath().wstring().c_str(), LongForm(library_).c_str(), TRUE))
        << GetLastError();
    module_ = LoadLibraryW(LongForm(library_).c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    std::error_code ignored;
    std::filesystem::remove_all(LongForm(root_), ignored);
  }

  std::filesystem::path root_;
  std::filesystem::path library_;
  HMODULE module_ = nullptr;
};

TEST_F(DeeplyStagedLibrary, PathLongerThanTheFirstBufferIsReadWhole) {
  const auto path = platform::ModuleFileName(module_);
  ASSERT_TRUE(path.has_value());
  EXPECT_GT(path->size(), 1024u);
  // Without the long-path prefix that the library was loaded by, which the
  // loader may keep in the module's name.
  EXPECT_EQ(*path, library_.string());
}

}  // namespace
}  // namespace zqw::test
