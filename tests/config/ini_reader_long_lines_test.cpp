// Lines far longer than a block of the file: each must read as its short form
// does, whatever it holds, and reading it must cost what reading as many bytes
// of ordinary lines costs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "config/ini_reader.h"
#include "support/find_ini_value.h"

namespace zqw {
namespace {

enum class Encoding { kAnsi, kUtf16 };

constexpr Encoding kEncodings[] = {Encoding::kAnsi, Encoding::kUtf16};

const char* Name(Encoding encoding) {
  switch (encoding) {
    case Encoding::kAnsi:
      return "ANSI";
    case Encoding::kUtf16:
      return "UTF-16";
  }
  return "?";
}

// An ASCII text as the bytes of a file in `encoding`, after its byte-order mark.
std::string Encode(std::string_view text, Encoding encoding) {
  if (encoding == Encoding::kAnsi) return std::string(text);
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// The file fed as the Linux library reads it, in blocks of its read size.
std::optional<std::string> ReadInBlocks(std::string_view file, std::string_view section,
                                        std::string_view key) {
  IniValueSearch search(section, key);
  for (std::size_t start = 0; start < file.size(); start += platform::kIniReadBlockSize) {
    if (search.Feed(file.substr(start, platform::kIniReadBlockSize))) break;
  }
  return search.Finish();
}

// A line with runs of blanks, written '~' here: once one blank each, fed at
// once; once runs of several blocks each, fed in blocks. A NUL is written '0'.
struct LongLine {
  const char* line;
  std::optional<std::string> answer;  // of the key k, with "k=later" on the next line
};

std::string Expand(std::string_view shape, std::size_t run, char blank) {
  std::string line;
  for (const char c : shape) {
    if (c == '~') {
      line.append(run, blank);
    } else {
      line += c == '0' ? '\0' : c;
    }
  }
  return line;
}

TEST(IniLongLines, ReadAsTheirShortForms) {
  const LongLine lines[] = {
      {"~k=v", "v"},
      {"k~=~v~", "v"},
      {"K~=v", "v"},         // names match in any ASCII case
      {"k~", std::nullopt},  // the key's bare name hides the key
      {"~k~", std::nullopt},
      {"k0~=v", "v"},      // a NUL right after the key ends it: the key
      {"k~0=v", "later"},  // after blanks, the name keeps them: another key
      {"k~x=v", "later"},  // another key, and blanks in a name stay
      {"kx~=v", "later"},
      {"~", "later"},   // a blank line
      {"x~", "later"},  // another key's bare name
      {"k=~", ""},      // a value of blanks is empty
      {"k=\"~\"", std::string(1, ' ')},
      {"~[~T~]~", std::nullopt},  // a header ends the section: k=later is in T
      {"[S~", "later"},           // no ']': no header, and not the key
  };
  const std::size_t longRun = 3 * platform::kIniReadBlockSize + 7;
  for (const Encoding encoding : kEncodings) {
    for (const char blank : {' ', '\t', '\x1A'}) {
      for (const LongLine& shape : lines) {
        const auto file = [&](std::size_t run) {
          return Encode("[S]\r\n" + Expand(shape.line, run, blank) + "\r\nk=later\r\n", encoding);
        };
        SCOPED_TRACE(std::string(Name(encoding)) + ", line \"" + shape.line + "\", blank " +
                     std::to_string(static_cast<int>(blank)));
        // A quoted run keeps its blanks: one, or the long run.
        std::optional<std::string> longAnswer = shape.answer;
        if (longAnswer == " ") longAnswer = std::string(longRun, blank);
        std::optional<std::string> shortAnswer = shape.answer;
        if (shortAnswer == " ") shortAnswer = std::string(1, blank);
        EXPECT_EQ(FindIniValue(file(1), "S", "k"), shortAnswer);
        EXPECT_EQ(ReadInBlocks(file(longRun), "S", "k"), longAnswer);
      }
    }
  }
}

// The least time of up to three runs, to keep other processes' share of the
// machine out: it stops at the first run under `enough`.
template <typename Read>
std::chrono::duration<double> LeastTime(
    Read read, std::chrono::duration<double> enough = std::chrono::duration<double>::zero()) {
  auto least = std::chrono::duration<double>::max();
  for (int run = 0; run < 3 && least >= enough; ++run) {
    const auto start = std::chrono::steady_clock::now();
    read();
    least =
        std::min<std::chrono::duration<double>>(least, std::chrono::steady_clock::now() - start);
  }
  return least;
}

// A loose bound, as a ratio to the same bytes cut into short lines, read on
// the same machine at the same time: a reader that went over a long line's
// start again with every block took 10 to 40 times longer for these files
// (the benchmark zqw_ini_reader_bench gives the figures).
TEST(IniLongLines, CostNoMoreThanTheSameBytesInShortLines) {
  constexpr std::size_t kSize = std::size_t{8} << 20;
  constexpr double kLooseBound = 5;
  const std::string head = "[CONFIGURATION]\r\n";
  const std::string tail = "\r\nDate.ErrorLabel=found\r\n";
  std::string shortLines;
  for (std::size_t lines = 0; lines < kSize / 64; ++lines)
    shortLines += std::string(62, ' ') + "\r\n";
  const std::string blanks(kSize, ' ');
  const std::string shapes[] = {
      head + blanks + tail,
      head + std::string(kSize, '\x1A') + tail,
      head + "Date.ErrorLabel" + blanks + tail,
      head + "Date.ErrorLabel=" + blanks + tail,
      head + "[" + blanks + tail,
  };
  for (const Encoding encoding : kEncodings) {
    const std::string reference = Encode(head + shortLines + tail, encoding);
    const auto referenceTime = LeastTime(
        [&] { EXPECT_EQ(ReadInBlocks(reference, "CONFIGURATION", "Date.ErrorLabel"), "found"); });
    for (std::size_t shape = 0; shape < std::size(shapes); ++shape) {
      const std::string file = Encode(shapes[shape], encoding);
      const auto time = LeastTime([&] { ReadInBlocks(file, "CONFIGURATION", "Date.ErrorLabel"); },
                                  kLooseBound * referenceTime);
      EXPECT_LT(time / referenceTime, kLooseBound)
          << Name(encoding) << ", long line " << shape << ": " << time.count() << " s against "
          << referenceTime.count() << " s in short lines";
    }
  }
}

}  // namespace
}  // namespace zqw
