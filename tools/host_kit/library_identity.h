#pragma once

// What a library file is, read from its headers without loading it: the
// processor and the format it was built for, and on ELF the version note the
// plug-in carries. So a host can say why a file will not load ("built for
// aarch64; this zqwfmt is x86-64") instead of the loader's "No such file".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zqw::host {

struct BinaryKind {
  std::string processor;  // "x86-64", "i386", "aarch64", "armhf", "arm", or "machine N"
  std::string format;     // "ELF 64-bit", "ELF 32-bit", "PE32+" or "PE32"

  friend bool operator==(const BinaryKind&, const BinaryKind&) = default;
};

struct LibraryIdentity {
  std::optional<BinaryKind> kind;      // nullopt: neither an ELF nor a PE file
  std::optional<std::string> version;  // the ELF note's; nullopt where there is none
};

// The identity of the file at `path`; nullopt if it cannot be read.
std::optional<LibraryIdentity> IdentifyLibrary(const std::filesystem::path& path);

// `kind` as messages name it: "aarch64 (ELF 64-bit)".
std::string Describe(const BinaryKind& kind);

// What the running program was built for.
BinaryKind ThisProgramKind();

// Why the file at `path` cannot be a library for the running program, named
// `programName` in the words, which name both sides; or an empty text if
// nothing in its headers says so.
std::string MismatchReason(const std::filesystem::path& path, std::string_view programName);

}  // namespace zqw::host
