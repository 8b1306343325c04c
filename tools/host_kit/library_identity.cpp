/*
 * Tells from a file's bytes which processor and format it was built for, and compares that with
 * the running program. IdentifyLibrary reads the file into memory and picks the ELF or the PE path
 * by its first bytes; both paths fetch header fields through Bytes, whose bounds checks turn
 * fields missing from a truncated file into zeros and empty texts. MismatchReason compares the
 * result with ThisProgramKind as strings, so a processor or format has to be spelled alike
 * wherever it is named.
 */
#include "library_identity.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

namespace zqw::host {
namespace {

// Headers and notes lie in the file's first few kilobytes; a whole plug-in
// is read only to find its section headers, which lie at its end.
constexpr std::size_t kLargestFileRead = std::size_t{64} << 20;

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  bytes.resize(kLargestFileRead);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets eofbit and failbit but not badbit, so it is no error here,
  // and gcount cuts the buffer to what was read. Of a longer file only the first 64 MiB are kept.
  if (in.bad()) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Reads unsigned little- or big-endian numbers at offsets of a file's bytes;
// an offset past the end reads 0, which no header field of interest takes.
class Bytes {
 public:
  Bytes(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::uint64_t Number(std::uint64_t offset, std::size_t size) const {
    // Subtracting after the first test avoids the sum offset + size, which could wrap round for a
    // huge offset taken from a damaged header.
    if (offset > bytes_.size() || bytes_.size() - offset < size) return 0;
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < size; ++index) {
      // The most significant byte goes in first. For the little-endian bytes 3E 00, `at` is 1 and
      // then 0, which gives 0x003E, or 62.
      const std::size_t at = bigEndian_ ? index : size - 1 - index;
      value =
          (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset) + at]);
    }
    return value;
  }
  std::string_view Text(std::uint64_t offset, std::uint64_t size) const {
    if (offset > bytes_.size() || bytes_.size() - offset < size) return {};
    // Both fit in a size_t now: they lie within the bytes.
    return bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

std::string ElfProcessor(std::uint64_t machine, std::uint64_t flags) {
  switch (machine) {
    case 3:
      return "i386";
    case 40:
      // The hard-float calling convention, Debian's armhf.
      return (flags & 0x400) != 0 ? "armhf" : "arm";
    case 62:
      return "x86-64";
    case 183:
      return "aarch64";
    default:
      return "machine " + std::to_string(machine);
  }
}

std::string PeProcessor(std::uint64_t machine) {
  switch (machine) {
    case 0x14C:
      return "i386";
    case 0x1C4:
      return "arm";
    case 0x8664:
      return "x86-64";
    case 0xAA64:
      return "aarch64";
    default:
      return "machine " + std::to_string(machine);
  }
}

// The descriptor of the first note of owner "ZQW" in the SHT_NOTE sections.
std::optional<std::string> ElfVersionNote(const Bytes& file, bool is64) {
  const std::uint64_t sectionsAt = is64 ? file.Number(0x28, 8) : file.Number(0x20, 4);
  const std::uint64_t entrySize = file.Number(is64 ? 0x3A : 0x2E, 2);
  const std::uint64_t count = file.Number(is64 ? 0x3C : 0x30, 2);
  for (std::uint64_t index = 0; index < count; ++index) {
    const std::uint64_t entry = sectionsAt + index * entrySize;
    constexpr std::uint64_t kNoteSection = 7;
    if (file.Number(entry + 4, 4) != kNoteSection) continue;
    std::uint64_t offset = is64 ? file.Number(entry + 0x18, 8) : file.Number(entry + 0x10, 4);
    const std::uint64_t end =
        offset + (is64 ? file.Number(entry + 0x20, 8) : file.Number(entry + 0x14, 4));
    while (offset + 12 <= end) {
      const std::uint64_t nameSize = file.Number(offset, 4);
      const std::uint64_t descriptorSize = file.Number(offset + 4, 4);
      // A note starts with three 4-byte words, and its name is padded to a multiple of 4, as is
      // its descriptor. A name of 5 bytes takes (5 + 3) / 4 * 4 = 8, so its descriptor starts 20
      // bytes into the note.
      const std::uint64_t descriptorAt = offset + 12 + (nameSize + 3) / 4 * 4;
      // Past the file's end both sizes read as 0, so this also ends the walk when a section claims
      // more than the file holds.
      if (nameSize == 0 && descriptorSize == 0) break;
      // The length 4 takes in the NUL that the owner's name size counts.
      if (file.Text(offset + 12, nameSize) == std::string_view("ZQW", 4)) {
        const std::string_view text = file.Text(descriptorAt, descriptorSize);
        return std::string(text.substr(0, text.find('\0')));
      }
      offset = descriptorAt + (descriptorSize + 3) / 4 * 4;
    }
  }
  return std::nullopt;
}

// Relies on IdentifyLibrary's check for at least 0x40 bytes, which keeps the direct indexing in
// range.
LibraryIdentity IdentifyElf(std::string_view bytes) {
  const bool is64 = bytes[4] == 2;
  const Bytes file(bytes, bytes[5] == 2);
  BinaryKind kind{ElfProcessor(file.Number(0x12, 2), file.Number(is64 ? 0x30 : 0x24, 4)),
                  is64 ? "ELF 64-bit" : "ELF 32-bit"};
  return {std::move(kind), ElfVersionNote(file, is64)};
}

LibraryIdentity IdentifyPe(std::string_view bytes) {
  const Bytes file(bytes, false);
  const std::uint64_t header = file.Number(0x3C, 4);
  // The 4 bytes at 0x3C give the offset of this signature. A file without it, such as a plain DOS
  // program, is reported with no kind.
  if (file.Text(header, 4) != std::string_view("PE\0\0", 4)) return {};
  constexpr std::uint64_t kPe32PlusMagic = 0x20B;
  // The magic follows the 4-byte signature and the 20-byte COFF header, hence 24.
  const bool plus = file.Number(header + 24, 2) == kPe32PlusMagic;
  return {BinaryKind{PeProcessor(file.Number(header + 4, 2)), plus ? "PE32+" : "PE32"},
          std::nullopt};
}

}  // namespace

std::string Describe(const BinaryKind& kind) {
  return kind.processor + " (" + kind.format + ")";
}

std::optional<LibraryIdentity> IdentifyLibrary(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  // The literal is split because \x takes in every hex digit that follows, and the E of ELF would
  // count as one.
  if (bytes->size() >= 0x40 && bytes->starts_with("\x7F"
                                                  "ELF"))
    return IdentifyElf(*bytes);
  if (bytes->size() >= 0x40 && bytes->starts_with("MZ")) return IdentifyPe(*bytes);
  return LibraryIdentity{};
}

BinaryKind ThisProgramKind() {
#if defined(__x86_64__) || defined(_M_X64)
  const char* processor = "x86-64";
#elif defined(__i386__) || defined(_M_IX86)
  const char* processor = "i386";
#elif defined(__aarch64__)
  const char* processor = "aarch64";
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
  const char* processor = "armhf";
#elif defined(__arm__)
  const char* processor = "arm";
#else
#error "a processor this host kit does not know"
#endif
#if defined(_WIN32)
  const char* format = sizeof(void*) == 8 ? "PE32+" : "PE32";
#else
  const char* format = sizeof(void*) == 8 ? "ELF 64-bit" : "ELF 32-bit";
#endif
  return {processor, format};
}

std::string MismatchReason(const std::filesystem::path& path, std::string_view programName) {
  const std::optional<LibraryIdentity> identity = IdentifyLibrary(path);
  // An unreadable file gives an empty text too, so an empty text does not prove that the library
  // fits.
  if (!identity) return {};
  if (!identity->kind) return "not a library (neither an ELF nor a PE file)";
  const BinaryKind self = ThisProgramKind();
  if (*identity->kind == self) return {};
  return "built for " + Describe(*identity->kind) + "; this " + std::string(programName) + " is " +
         Describe(self);
}

}  // namespace zqw::host
