#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace zqw::zqwfmt {

// The exit statuses of zqwfmt, as its --help documents them.
enum ExitStatus : int {
  kAllConverted = 0,
  kSomeRefused = 1,
  kCannotRun = 2,  // a usage error, a library that cannot be loaded, or failed I/O
};

// What zqwfmt knows of its standard streams beyond the streams themselves.
struct StandardStreams {
  bool errorIsTerminal = false;
  std::optional<std::uintmax_t> inputSize;  // when standard input is a regular file
  bool inputIsPipe = false;
};

// Runs zqwfmt on its command-line arguments `args` (the program name left
// out): reads inputs from `in` when asked to, writes outputs to `out` and
// messages to `err`, and returns the exit status. Nothing is thrown.
int RunZqwfmt(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
              std::ostream& err, const StandardStreams& streams = {});

}  // namespace zqw::zqwfmt
