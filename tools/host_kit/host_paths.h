#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File names as a host takes them from its command line and shows them in
// its messages. On Windows a host reads its command line in UTF-16 and keeps
// it as UTF-8, so that a name the ANSI code page cannot write (a folder
// "plug Ω日本") survives; on Linux names are bytes, taken as they are.
namespace zqw::host {

// The file an argument names: its bytes on Linux, UTF-8 on Windows.
std::filesystem::path PathFromArgument(std::string_view argument);

// `path` as a message names it: its bytes on Linux, UTF-8 on Windows.
std::string PathForMessage(const std::filesystem::path& path);

// `path` in the form the system's file functions take at any length: on
// Windows made absolute, with the "\\?\" prefix once it reaches MAX_PATH
// (the wide functions then take up to 32,767 characters); elsewhere itself.
std::filesystem::path AnyLengthPath(const std::filesystem::path& path);

}  // namespace zqw::host
