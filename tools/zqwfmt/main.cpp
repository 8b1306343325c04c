// zqwfmt's entry point: prepares the standard streams, finds out what they are
// connected to, and hands the arguments to RunZqwfmt.

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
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
// own buffers, and reading a line no longer flushes the outputs before it
// (zqwfmt writes them out itself before it waits for input).
void UseFastStandardStreams() {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
}

bool StandardErrorIsTerminal() {
#if defined(_WIN32)
  // _isatty holds for any character device, NUL included; a console is what
  // shows a progress line.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

zqw::zqwfmt::StandardStreams DescribeStandardStreams() {
  zqw::zqwfmt::StandardStreams streams;
  streams.errorIsTerminal = StandardErrorIsTerminal();
  struct stat status {};
  if (fstat(fileno(stdin), &status) == 0 && S_ISREG(status.st_mode)) {
    streams.inputSize = static_cast<std::uintmax_t>(status.st_size);
  }
  return streams;
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  UseFastStandardStreams();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return zqw::zqwfmt::RunZqwfmt(args, std::cin, std::cout, std::cerr, DescribeStandardStreams());
}
