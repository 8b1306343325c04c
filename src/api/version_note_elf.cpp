// The library's version in a form that tools read from the file without
// loading it (the DLL has its version resource for that): an ELF note of the
// owner "ZQW" whose descriptor is the version text, NUL included, in a
// section of its own, ".note.zqw.version". Loaded with the library, like
// every allocated note, so that stripping keeps it.

#include <cstddef>
#include <cstdint>

namespace {

constexpr char kVersion[] = ZQW_PROJECT_VERSION;

// An ELF note: three 32-bit words, then the owner's name and the descriptor,
// each padded to four bytes.
constexpr std::size_t Padded(std::size_t size) {
  return (size + 3) / 4 * 4;
}

struct VersionNote {
  std::uint32_t nameSize;
  std::uint32_t descriptorSize;
  std::uint32_t type;
  char name[4];
  char descriptor[Padded(sizeof kVersion)];
};

constexpr VersionNote MakeNote() {
  VersionNote note{4, sizeof kVersion, 1, {'Z', 'Q', 'W', '\0'}, {}};
  for (std::size_t index = 0; index < sizeof kVersion; ++index) {
    note.descriptor[index] = kVersion[index];
  }
  return note;
}

[[gnu::section(".note.zqw.version"), gnu::used,
  gnu::retain]] alignas(4) constinit const VersionNote kVersionNote = MakeNote();

}  // namespace
