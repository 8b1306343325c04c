// Feeds arbitrary bytes to the INI reader as the contents of an INI file, in
// blocks of a size chosen by the input, looks up one section and key (one of
// the module's own four, or one chosen by the input), and compares the answer
// with a small model of the rules written here apart from the reader: the
// file parsed whole into sections of keys, the way Windows keeps it, then
// looked up.
//
// A fuzz input is read as: the section, the key (each ended by a backslash
// that is not doubled, as FuzzedDataProvider's ConsumeRandomLengthString
// reads it), then the file's bytes; its last byte chooses the block size and
// its last but one, if below 4, one of the module's own values in place of
// the section and key read.
//
// The model reads a file without a byte-order mark, and a Unicode file all of
// whose characters are ASCII; for other Unicode files, whose decoding the INI
// corpus checks against Windows, only the shape of the answer is checked.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_reader.h"

namespace {

struct Lookup {
  std::string section;
  std::string key;
};

const Lookup kModuleValues[] = {
    {"CONFIGURATION", "Date.ErrorLabel"},
    {"API_TEMPS_ECOULE_7OCTETS", "Label"},
    {"API_TEMPS_JJHHMMSS_4OCTETS", "Label"},
    {"API_MIN_SEC_2OCTETS", "Label"},
};

void Require(bool holds, const char* what, const Lookup& lookup) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n  section \"%s\", key \"%s\"\n", what, lookup.section.c_str(),
               lookup.key.c_str());
  std::abort();
}

// ---- The model ---------------------------------------------------------------

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string Trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string CutAtNul(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct ModelKey {
  std::string name;
  std::optional<std::string> value;  // none for a bare name
};

struct ModelSection {
  std::string name;
  std::vector<ModelKey> keys;
};

// The whole file as sections of keys; the lines before the first header
// make a section without a name.
std::vector<ModelSection> ParseModel(std::string_view text) {
  std::vector<ModelSection> sections(1);
  std::string line;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') {
      line += text[i];
      continue;
    }
    const std::string trimmed = Trim(line);
    line.clear();
    if (trimmed.empty()) continue;
    const std::size_t close = trimmed.rfind(']');
    if (trimmed[0] == '[' && close != std::string::npos) {
      sections.push_back({CutAtNul(Trim(trimmed.substr(1, close - 1))), {}});
      continue;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
      sections.back().keys.push_back({CutAtNul(trimmed), std::nullopt});
      continue;
    }
    std::string value = CutAtNul(Trim(trimmed.substr(equals + 1)));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      value = value.substr(1, value.size() - 2);
    }
    sections.back().keys.push_back({CutAtNul(Trim(trimmed.substr(0, equals))), value});
  }
  return sections;
}

std::optional<std::string> ModelLookup(std::string_view text, const Lookup& lookup) {
  const std::string section = Trim(lookup.section);
  const std::string key = Trim(lookup.key);
  for (const ModelSection& candidate : ParseModel(text)) {
    if (!SameName(candidate.name, section)) continue;
    for (const ModelKey& entry : candidate.keys) {
      if (SameName(entry.name, key)) return entry.value;
    }
    return std::nullopt;  // only the first section of a name is read
  }
  return std::nullopt;
}

// The text of a file the model reads: its bytes, or the ASCII text of a
// UTF-16 LE file, the one mark Windows heeds; nullopt for a UTF-16 file with
// other characters.
std::optional<std::string> ModelText(std::string_view contents) {
  if (!contents.starts_with("\xFF\xFE")) return std::string(contents);
  const std::string_view units = contents.substr(2);
  if (units.size() % 2 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < units.size(); i += 2) {
    if (units[i + 1] != 0 || static_cast<unsigned char>(units[i]) >= 0x80) return std::nullopt;
    text += units[i];
  }
  return text;
}

// Section and key names reach the reader as C texts.
std::string UpToNul(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::size_t blockSize = provider.ConsumeIntegralInRange<std::size_t>(1, 256);
  const std::uint8_t moduleValue = provider.ConsumeIntegral<std::uint8_t>();
  Lookup lookup{UpToNul(provider.ConsumeRandomLengthString()),
                UpToNul(provider.ConsumeRandomLengthString())};
  if (moduleValue < std::size(kModuleValues)) lookup = kModuleValues[moduleValue];
  const std::string contents = provider.ConsumeRemainingBytesAsString();

  zqw::IniValueSearch search(lookup.section, lookup.key);
  for (std::size_t start = 0; start < contents.size(); start += blockSize) {
    if (search.Feed(std::string_view(contents).substr(start, blockSize))) break;
  }
  const std::optional<std::string> found = search.Finish();

  if (found) {
    Require(found->find_first_of("\r\n") == std::string::npos, "a value runs over its line",
            lookup);
  }
  if (const std::optional<std::string> text = ModelText(contents)) {
    Require(found == ModelLookup(*text, lookup), "the reader and the model disagree", lookup);
  }
  return 0;
}
