#pragma once

// zqwfmt --explain: which plug-in file was loaded, which INI file it reads,
// how Windows reads that file, and where each configured value comes from,
// with warnings that point at the fix. The facts are gathered first, so that
// the tests hold them against each build, then written out.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini_encoding.h"
#include "plugin_library.h"

namespace zqw::zqwfmt {

// Where a module at a given path looks for its INI file: beside itself,
// named as itself up to the last period of its file name, with ".ini".
struct IniLocation {
  std::string path;           // empty when the module reads no INI file
  std::string noFileBecause;  // why not, then
};

// The INI location of a module at `modulePath`, with Windows' separators
// and rules when `windowsStyle` (the DLL reads nothing from a network path),
// else with Linux's.
IniLocation LocateIni(std::string_view modulePath, bool windowsStyle);

std::string_view Describe(IniEncoding encoding);

struct ExplainedValue {
  std::string section;
  std::string key;
  std::optional<std::string> fileValue;  // what the file gives as Windows reads it
  std::string why;                       // where the value in use comes from
  std::string call;                      // the call that shows it: "ID INPUT"
  std::optional<std::string> output;     // what the plug-in returned for it
};

struct Explanation {
  std::filesystem::path plugin;  // as the loader found it
  std::string version;           // read from the file; empty if it has none
  std::string kind;              // "x86-64 (ELF 64-bit)"
  IniLocation ini;
  bool exists = false;
  bool readable = false;
  std::uintmax_t size = 0;
  std::optional<IniEncoding> encoding;
  std::vector<ExplainedValue> values;
  std::vector<std::string> warnings;
};

// The facts about `plugin`, loaded from `path`, and its INI file.
Explanation Explain(const host::PluginLibrary& plugin, const std::filesystem::path& path);

void WriteExplanation(const Explanation& explanation, std::ostream& out);

}  // namespace zqw::zqwfmt
