#pragma once

// The INI reader asked about a whole file at once, for the tests and fuzzers
// that hold its answers against Windows' or against a model: the module
// itself only ever feeds it block by block.

#include <optional>
#include <string>
#include <string_view>

#include "config/ini_reader.h"

namespace zqw {

// The value of `key` in `section` of an INI file whose bytes are `contents`,
// or nullopt if the section or the key is missing.
inline std::optional<std::string> FindIniValue(std::string_view contents, std::string_view section,
                                               std::string_view key) {
  IniValueSearch search(section, key);
  search.Feed(contents);
  return search.Finish();
}

}  // namespace zqw
