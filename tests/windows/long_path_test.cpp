// The long-path prefix that the loader may put before the module's path: taken
// off a drive path only, since the path behind it is then the module's own.
// wine never hands out such a path, so only this table sees the helper.

#include <gtest/gtest.h>

#include <string>

#include "module/long_path_win32.h"

namespace zqw::platform {
namespace {

TEST(LongPathPrefix, IsTakenOffDrivePathsOnly) {
  const struct {
    std::wstring path;
    std::wstring expected;
  } kCases[] = {
      {L"\\\\?\\C:\\Hosts\\ZQWFormattingAPI.dll", L"C:\\Hosts\\ZQWFormattingAPI.dll"},
      {L"\\\\?\\z:\\a.dll", L"z:\\a.dll"},
      {L"\\\\?\\C:", L"C:"},
      // A colon later in the path, after the drive's, changes nothing.
      {L"\\\\?\\C:\\a:b", L"C:\\a:b"},
      // Network paths, volume names and device paths stay as they are.
      {L"\\\\?\\UNC\\server\\share\\a.dll", L"\\\\?\\UNC\\server\\share\\a.dll"},
      {L"\\\\?\\Volume{0a1b2c3d-0000-0000-0000-000000000000}\\a.dll",
       L"\\\\?\\Volume{0a1b2c3d-0000-0000-0000-000000000000}\\a.dll"},
      {L"\\\\.\\C:\\a.dll", L"\\\\.\\C:\\a.dll"},
      // A colon one place off is no drive.
      {L"\\\\?\\CD:\\a.dll", L"\\\\?\\CD:\\a.dll"},
      {L"\\\\?\\:\\a.dll", L"\\\\?\\:\\a.dll"},
      // No prefix, or only part of it.
      {L"C:\\Hosts\\a.dll", L"C:\\Hosts\\a.dll"},
      {L"\\\\?C:\\a.dll", L"\\\\?C:\\a.dll"},
      {L"//?/C:/a.dll", L"//?/C:/a.dll"},
      {L"\\\\?\\", L"\\\\?\\"},
      {L"", L""},
  };
  for (const auto& row : kCases) {
    EXPECT_TRUE(WithoutLongPathPrefix(row.path) == row.expected)
        << std::string(row.path.begin(), row.path.end());
  }
}

}  // namespace
}  // namespace zqw::platform
