// zqwfmt's entry point: prepares the standard streams and hands the arguments
// to RunZqwfmt.

#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "zqwfmt.h"

namespace {

// Outputs are written byte for byte and inputs read byte for byte: on Windows
// the standard streams would otherwise turn "\n" into "\r\n" and stop reading
// at a Ctrl-Z.
void UseBinaryStandardStreams() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// Large logs are read and written in big blocks: the C++ streams keep their
// own buffers, and reading a line no longer flushes the outputs before it.
void UseFastStandardStreams() {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  UseFastStandardStreams();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return zqw::zqwfmt::RunZqwfmt(args, std::cin, std::cout, std::cerr);
}
