// What the INI reader keeps while a file comes in: a long line that cannot
// give the value asked is passed over block by block, whatever its length,
// so that reading a value costs memory for that value, not for the file.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "allocation_probe.h"
#include "config/ini_reader.h"

namespace zqw {
namespace {

constexpr int kBlocks = 32;

struct LongLine {
  const char* what;
  std::string start;  // the file up to the line's first characters
  std::string end;    // the rest of the file after the line's long middle
};

TEST(IniValueSearchMemory, PassesOverLongLinesThatCannotGiveTheValue) {
  const std::string block(64 * 1024, 'x');
  for (const LongLine& line : {
           LongLine{"a key of another section", "[T]\nk=", "\n[S]\nk=found\n"},
           LongLine{"another key of the section", "[S]\nother=", "\nk=found\n"},
           LongLine{"a key that begins with the one asked", "[S]\n  kx=", "\nk=found\n"},
           LongLine{"the key's name and more, without '='", "[S]\nk \t more", "\nk=found\n"},
           LongLine{"a comment", "[S]\n;k=", "\nk=found\n"},
           LongLine{"another key, after a line of a UTF-8 byte-order mark",
                    "\xEF\xBB\xBF\n[S]\nother=", "\nk=found\n"},
       }) {
    IniValueSearch search("S", "k");
    search.Feed(line.start);
    const host::AllocationProbe probe;
    for (int i = 0; i < kBlocks; ++i) search.Feed(block);
    EXPECT_EQ(probe.allocations(), 0u) << line.what;
    search.Feed(line.end);
    EXPECT_EQ(search.Finish(), "found") << line.what;
  }
}

// A run of blanks says no more than one blank: before a line's first
// character, or after a name that may be the key, the reader keeps none of it
// (at most the one).
TEST(IniValueSearchMemory, KeepsNothingOfLongRunsOfBlanks) {
  struct BlankRun {
    const char* what;
    char blank;
    std::string start;
    std::string end;
    std::optional<std::string> answer;
  };
  for (const BlankRun& run : {
           BlankRun{"a line of blanks", ' ', "[S]\n", "\nk=found\n", "found"},
           BlankRun{"Ctrl-Z padding", '\x1A', "[S]\n", "\nk=found\n", "found"},
           BlankRun{"blanks before the key", '\t', "[S]\n", "k=found\n", "found"},
           BlankRun{"the key's bare name", ' ', "[S]\nk", "\nk=later\n", std::nullopt},
           BlankRun{"the key, blanks and '='", ' ', "[S]\nk", "=found\n", "found"},
       }) {
    const std::string block(64 * 1024, run.blank);
    IniValueSearch search("S", "k");
    search.Feed(run.start);
    const host::AllocationProbe probe;
    for (int i = 0; i < kBlocks; ++i) search.Feed(block);
    EXPECT_EQ(probe.allocations(), 0u) << run.what;
    search.Feed(run.end);
    EXPECT_EQ(search.Finish(), run.answer) << run.what;
  }
}

// The probe sees what the reader keeps: the value asked grows with itself.
TEST(IniValueSearchMemory, KeepsTheLineOfTheValueAsked) {
  const std::string block(64 * 1024, 'x');
  IniValueSearch search("S", "k");
  search.Feed("[S]\n k  =");
  const host::AllocationProbe probe;
  for (int i = 0; i < kBlocks; ++i) search.Feed(block);
  EXPECT_GT(probe.allocations(), 0u);
  search.Feed("\n");
  EXPECT_EQ(search.Finish()->size(), block.size() * kBlocks);
}

}  // namespace
}  // namespace zqw
