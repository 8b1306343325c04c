// Feeds arbitrary bytes to the INI reader as the contents of the module's INI
// file, and looks up the module's own four values and one section and key
// chosen by the input: in memory with FindIniValue, and through the file with
// ReadProfileValue (ReadConfigString's work once it knows the file), whose
// growing buffer must hand back exactly what the reader found.
//
// A fuzz input is read as: the section, the key (each ended by a backslash
// that is not doubled, as FuzzedDataProvider's ConsumeRandomLengthString reads
// it), then the file's bytes.

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"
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

// The INI file: one anonymous in-memory file for the whole run, reached by
// path through /proc, so that nothing is left behind however the run ends
// (libFuzzer leaves without running destructors).
class IniFile {
 public:
  IniFile() : fd_(::memfd_create("ZQWFormattingAPI.ini", 0)) {
    if (fd_ < 0) Fail("cannot make the INI file");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }

  const std::string& path() const { return path_; }

  void Write(std::string_view contents) const {
    if (::ftruncate(fd_, 0) != 0) Fail("cannot empty the INI file");
    std::size_t written = 0;
    while (written < contents.size()) {
      const ssize_t n = ::pwrite(fd_, contents.data() + written, contents.size() - written,
                                 static_cast<off_t>(written));
      if (n <= 0) Fail("cannot write the INI file");
      written += static_cast<std::size_t>(n);
    }
  }

 private:
  [[noreturn]] static void Fail(const char* what) {
    std::perror(what);
    std::abort();
  }

  int fd_;
  std::string path_;
};

const IniFile& Ini() {
  static const IniFile file;
  return file;
}

void CheckLookup(const std::string& contents, const Lookup& lookup) {
  const std::optional<std::string> found = zqw::FindIniValue(contents, lookup.section, lookup.key);
  if (found) {
    Require(found->find_first_of("\r\n") == std::string::npos, "a value runs over its line",
            lookup);
    // A file without a byte-order mark is read byte for byte; one with a
    // mark is decoded first.
    const bool readAsBytes = !contents.starts_with("\xEF\xBB\xBF") &&
                             !contents.starts_with("\xFF\xFE") && !contents.starts_with("\xFE\xFF");
    Require(!readAsBytes || contents.find(*found) != std::string::npos,
            "a value that the file does not hold", lookup);
  }
  const std::string read =
      zqw::ReadProfileValue(Ini().path(), lookup.section, lookup.key, zqw::kUndefinedLabel);
  Require(read == found.value_or(std::string(zqw::kUndefinedLabel)),
          "reading the file gave other than the reader found", lookup);
}

// Section and key names reach the platform as C texts.
std::string UpToNul(const std::string& text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const Lookup chosen{UpToNul(provider.ConsumeRandomLengthString()),
                      UpToNul(provider.ConsumeRandomLengthString())};
  const std::string contents = provider.ConsumeRemainingBytesAsString();
  Ini().Write(contents);
  for (const Lookup& lookup : kModuleValues) CheckLookup(contents, lookup);
  CheckLookup(contents, chosen);
  return 0;
}
