#pragma once

// What loading a library takes on each platform: plugin_library_posix.cpp
// and plugin_library_win32.cpp implement it.

#include <filesystem>
#include <string>

namespace zqw::host::platform {

// Loads the library file at `path`, taken from the current folder when
// relative (not looked up on a search path); throws std::runtime_error with
// the platform's reason.
void* OpenLibrary(const std::filesystem::path& path);

void CloseLibrary(void* library);

// The file the loader found for `library` (after symbolic links on Linux,
// its full path on Windows), or an empty path if it cannot tell.
std::filesystem::path LoadedPath(void* library);

// The version `library` carries, or an empty text.
std::string LibraryVersion(void* library);

// The address of the export `name`, or null.
void* FindExport(void* library, const char* name);

}  // namespace zqw::host::platform
