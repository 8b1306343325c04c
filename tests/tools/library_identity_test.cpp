// What a library file says it is, read without loading it, and what a host
// says when it is given one built for another processor, or no library.

#include "library_identity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "plugin_library.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

void Put(std::string& bytes, std::size_t offset, std::uint64_t value, std::size_t size) {
  for (std::size_t index = 0; index < size; ++index) {
    bytes[offset + index] = static_cast<char>((value >> (8 * index)) & 0xFF);
  }
}

// The smallest headers a loader reads first: an ELF shared object of the
// class, machine and flags given, or a PE image of the machine given.
std::string ElfHeader(bool is64, std::uint16_t machine, std::uint32_t flags = 0) {
  std::string bytes(0x40, '\0');
  bytes.replace(0, 4,
                "\x7F"
                "ELF");
  bytes[4] = is64 ? 2 : 1;
  bytes[5] = 1;  // little-endian
  bytes[6] = 1;
  Put(bytes, 0x10, 3, 2);  // a shared object
  Put(bytes, 0x12, machine, 2);
  Put(bytes, is64 ? 0x30 : 0x24, flags, 4);
  return bytes;
}

std::string PeHeader(std::uint16_t machine, bool plus) {
  std::string bytes(0x100, '\0');
  bytes.replace(0, 2, "MZ");
  Put(bytes, 0x3C, 0x80, 4);
  bytes.replace(0x80, 4, std::string("PE\0\0", 4));
  Put(bytes, 0x84, machine, 2);
  Put(bytes, 0x80 + 24, plus ? 0x20B : 0x10B, 2);
  return bytes;
}

struct Crafted {
  const char* what;
  std::string bytes;
  const char* processor;  // nullptr: no library
  const char* format;
};

const Crafted kCrafted[] = {
    {"aarch64 .so", ElfHeader(true, 183), "aarch64", "ELF 64-bit"},
    {"armhf .so", ElfHeader(false, 40, 0x05000400), "armhf", "ELF 32-bit"},
    {"x86-64 .so", ElfHeader(true, 62), "x86-64", "ELF 64-bit"},
    {"32-bit Windows DLL", PeHeader(0x14C, false), "i386", "PE32"},
    {"64-bit Windows DLL", PeHeader(0x8664, true), "x86-64", "PE32+"},
    {"text", "plain text, long enough to hold any header a loader reads first........", nullptr,
     nullptr},
};

class CraftedLibraries : public ::testing::Test {
 protected:
  std::filesystem::path Write(const Crafted& crafted) {
    const std::filesystem::path path = folder_.path() / "ZQWFormattingAPI.so";
    std::ofstream(path, std::ios::binary) << crafted.bytes;
    return path;
  }

  host::TemporaryFolder folder_;
};

TEST_F(CraftedLibraries, HeadersGiveTheProcessorAndTheFormat) {
  for (const Crafted& crafted : kCrafted) {
    const auto identity = host::IdentifyLibrary(Write(crafted));
    ASSERT_TRUE(identity) << crafted.what;
    EXPECT_FALSE(identity->version) << crafted.what;
    if (crafted.processor == nullptr) {
      EXPECT_FALSE(identity->kind) << crafted.what;
    } else {
      EXPECT_EQ(identity->kind, (host::BinaryKind{crafted.processor, crafted.format}))
          << crafted.what;
    }
  }
}

// Loading any of them fails, and the message names what the file was built
// for and what the host is, or says that it is no library at all; a file of
// the host's own kind is left to the loader's words.
TEST_F(CraftedLibraries, LoadingOneOfAnotherKindNamesBothKinds) {
  const host::BinaryKind self = host::ThisProgramKind();
  for (const Crafted& crafted : kCrafted) {
    const std::filesystem::path path = Write(crafted);
    std::string message;
    try {
      const host::PluginLibrary library(path);
      ADD_FAILURE() << crafted.what << " loaded";
    } catch (const std::runtime_error& failure) {
      message = failure.what();
    }
    const std::string reason = host::MismatchReason(path, "zqwfmt");
    if (crafted.processor == nullptr) {
      EXPECT_EQ(reason, "not a library (neither an ELF nor a PE file)");
    } else if (self == host::BinaryKind{crafted.processor, crafted.format}) {
      EXPECT_EQ(reason, "") << crafted.what;
      continue;
    } else {
      EXPECT_EQ(reason, std::string("built for ") + crafted.processor + " (" + crafted.format +
                            "); this zqwfmt is " + self.processor + " (" + self.format + ")");
    }
    EXPECT_NE(message.find(reason.substr(0, 20)), std::string::npos) << message;
    EXPECT_NE(message.find(path.filename().string()), std::string::npos) << message;
  }
}

TEST(LibraryIdentity, TheBuiltPluginIsOfThisProgramsKindAndCarriesItsVersion) {
  const auto identity = host::IdentifyLibrary(host::BuiltLibraryPath());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->kind, host::ThisProgramKind());
#if defined(_WIN32)
  EXPECT_FALSE(identity->version);  // the DLL's is its version resource
#else
  EXPECT_EQ(identity->version, ZQW_PROJECT_VERSION);
#endif
  EXPECT_FALSE(host::IdentifyLibrary(host::BuiltLibraryPath().parent_path() / "missing.so"));
}

}  // namespace
}  // namespace zqw::test
