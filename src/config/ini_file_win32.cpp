// The INI file on Windows, read by the system's own reader (which copies into
// the caller's buffer, so a long value is asked for again with a larger one).
//
// The file is named to the system's wide-character functions: the narrow ones
// cannot name a folder whose name holds characters outside the ANSI code page
// (a Japanese folder on a Western Windows) or whose path is longer than
// MAX_PATH, and would leave the module with its defaults there. The INI
// file's path comes in UTF-8, as the module's own path is kept.

#include <windows.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "config.h"
#include "ini_file.h"
#include "module/long_path_win32.h"
#include "profile_string_win32.h"

namespace zqw::platform {
namespace {

// A value of up to 254 characters is read in one pass; each further pass
// doubles the room, up to the largest that the reader's count can hold.
constexpr std::uint32_t kFirstValueBufferSize = 256;
constexpr std::uint32_t kLastValueBufferSize = std::uint32_t{1} << 31;
static_assert(std::has_single_bit(kFirstValueBufferSize) &&
              kFirstValueBufferSize <= kLastValueBufferSize);

// `text` in code page `codePage` as UTF-16. Bytes that make no character of
// the code page become U+FFFD; nothing fails.
std::wstring ToWide(std::string_view text, UINT codePage) {
  if (text.empty()) return std::wstring();
  const int sourceLength = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), sourceLength, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), sourceLength, wide.data(), length);
  return wide;
}

// The wide form of a UTF-8 file path, for the system's INI reader. That
// reader takes a path of fewer than MAX_PATH characters (wine's copies it into
// a buffer of that size, and reads the long form "\\?\..." as no file), so
// a longer drive path is given by the short names of its folders and file,
// where the volume keeps them, which name the same file in fewer characters;
// without them, by its long form.
std::wstring WideFilePath(std::string_view utf8Path) {
  std::wstring path = ToWide(utf8Path, CP_UTF8);
  if (path.size() < MAX_PATH || path.find(L":\\") != 1) return path;
  path.insert(0, kLongPathPrefix);
  std::wstring shortPath(MAX_PATH + kLongPathPrefix.size(), L'\0');
  const DWORD length =
      GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (length == 0 || length >= shortPath.size()) return path;
  shortPath.resize(length);
  shortPath = WithoutLongPathPrefix(std::move(shortPath));
  return shortPath.size() < MAX_PATH ? shortPath : path;
}

// What the system's reader reports after it gave the default because the
// file could not be read for a reason that may pass: memory or handles ran
// out, the device or the network failed, or another program holds the file
// locked (an editor saving it). A missing file, a folder or a refused access
// say otherwise, and keep the default; so does an error the reader leaves
// behind on its way to a missing section or key, which no list can tell.
bool IsTransient(DWORD error) {
  switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_BUSY:
    case ERROR_BAD_NET_RESP:
    case ERROR_SEM_TIMEOUT:
    case ERROR_CONNECTION_ABORTED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_TIMEOUT:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NONPAGED_SYSTEM_RESOURCES:
    case ERROR_PAGED_SYSTEM_RESOURCES:
    case ERROR_WORKING_SET_QUOTA:
    case ERROR_PAGEFILE_QUOTA:
    case ERROR_COMMITMENT_LIMIT:
      return true;
    default:
      return false;
  }
}

std::uint64_t Join(DWORD high, DWORD low) {
  return (std::uint64_t{high} << 32) | low;
}

}  // namespace

std::uint32_t CopyProfileString(const char* section, const char* key, const char* defaultValue,
                                char* buffer, std::uint32_t size, const char* path) {
  if (size == 0) return 0;
  // The narrow function's own steps: the texts from the ANSI code page, the
  // wide reader with as many characters of room as the caller has bytes, the
  // value back into the ANSI code page, cut to the caller's buffer.
  const std::wstring sectionW = ToWide(section, CP_ACP);
  const std::wstring keyW = ToWide(key, CP_ACP);
  const std::wstring defaultW = ToWide(defaultValue, CP_ACP);
  const std::wstring pathW = WideFilePath(path);
  std::wstring value(size, L'\0');
  SetLastError(ERROR_SUCCESS);
  const DWORD read = GetPrivateProfileStringW(sectionW.c_str(), keyW.c_str(), defaultW.c_str(),
                                              value.data(), size, pathW.c_str());
  const DWORD failure = GetLastError();
  // Only a default says nothing of the file: a value read is the file's,
  // whatever the reader left in the last error on its way.
  const bool gaveDefault = std::wstring_view(value.data(), read) ==
                           std::wstring_view(defaultW).substr(0, std::size_t{size} - 1);
  if (gaveDefault && IsTransient(failure)) throw TransientReadFailure();
  int copied = 0;
  if (read > 0) {
    copied = WideCharToMultiByte(CP_ACP, 0, value.data(), static_cast<int>(read), buffer,
                                 static_cast<int>(size - 1), nullptr, nullptr);
    // A value whose ANSI form is longer than the buffer (a code page of two
    // bytes per character) fills it, as the narrow function reports it: cut.
    if (copied == 0) copied = static_cast<int>(size - 1);
  }
  buffer[copied] = '\0';
  return static_cast<std::uint32_t>(copied);
}

std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue) {
  const std::string sectionText(section);
  const std::string keyText(key);
  const std::string defaultText(defaultValue);
  for (std::uint32_t size = kFirstValueBufferSize;; size *= 2) {
    const auto buffer = std::make_unique<char[]>(size);
    const std::uint32_t copied =
        CopyProfileString(sectionText.c_str(), keyText.c_str(), defaultText.c_str(), buffer.get(),
                          size, path.c_str());
    // The reader cuts to size - 1 characters, and Windows cuts a quoted value
    // one character shorter still (its closing quote takes the last place):
    // only a result shorter than both is known to be whole.
    if (copied + 2 < size) return std::string(buffer.get(), copied);
    // Not whole in the largest room either (the 24th pass): the default.
    if (size == kLastValueBufferSize) return defaultText;
  }
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(WideFilePath(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  // The last access time is left out: reading the file may change it.
  const auto time = [](const FILETIME& t) { return Join(t.dwHighDateTime, t.dwLowDateTime); };
  return FileIdentity{{data.dwFileAttributes, time(data.ftCreationTime), time(data.ftLastWriteTime),
                       Join(data.nFileSizeHigh, data.nFileSizeLow)}};
}

}  // namespace zqw::platform
