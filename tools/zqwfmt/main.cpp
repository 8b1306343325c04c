// zqwfmt's entry point: prepares the standard streams, finds out what they are
// connected to, and hands the arguments to RunZqwfmt.

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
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

#if defined(_WIN32)

// A console shows UTF-16; anything else takes the bytes.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

std::wstring WideFromUtf8(std::string_view text) {
  const int size = static_cast<int>(text.size());
  std::wstring wide(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  const int size = static_cast<int>(text.size());
  std::string bytes(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size,
                                                                 nullptr, 0, nullptr, nullptr)),
                    '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), static_cast<int>(bytes.size()),
                      nullptr, nullptr);
  return bytes;
}

// Messages are UTF-8 (file names included); a console is given them in
// UTF-16, so that it shows them whatever its code page.
bool WriteWhole(std::string_view bytes) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(error)) {
    const std::wstring wide = WideFromUtf8(bytes);
    DWORD written = 0;
    return WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
           0;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

#else

bool WriteWhole(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

#endif

// A pipe takes a write of at most this many bytes whole, never interleaved
// with another process's (POSIX's PIPE_BUF).
constexpr std::size_t kAtomicWriteSize = 4096;

// The length of the first piece of `text` to write: the whole lines that fit
// in one atomic write, or one longer line alone.
std::size_t WholeLinesWithinAtomicWrite(std::string_view text) {
  if (text.size() <= kAtomicWriteSize) return text.size();
  const std::size_t lastEnd = text.rfind('\n', kAtomicWriteSize - 1);
  if (lastEnd != std::string_view::npos) return lastEnd + 1;
  const std::size_t firstEnd = text.find('\n');
  return firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
}

// Standard error as zqwfmt writes it: what it is given up to a flush goes out
// in as few writes as keep each whole, so that lines written together are
// never split, not even by another process writing to the same pipe.
class WholeWriteBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type byte) override {
    if (!traits_type::eq_int_type(byte, traits_type::eof())) {
      pending_ += traits_type::to_char_type(byte);
    }
    return traits_type::not_eof(byte);
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    pending_.append(bytes, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    bool written = true;
    std::string_view rest = pending_;
    while (written && !rest.empty()) {
      const std::size_t piece = WholeLinesWithinAtomicWrite(rest);
      written = WriteWhole(rest.substr(0, piece));
      rest.remove_prefix(piece);
    }
    pending_.clear();
    return written ? 0 : -1;
  }

 private:
  std::string pending_;
};

bool StandardErrorIsTerminal() {
#if defined(_WIN32)
  // _isatty holds for any character device, NUL included; a console is what
  // shows a progress line.
  return IsConsole(GetStdHandle(STD_ERROR_HANDLE));
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

zqw::zqwfmt::StandardStreams DescribeStandardStreams() {
  zqw::zqwfmt::StandardStreams streams;
  streams.errorIsTerminal = StandardErrorIsTerminal();
  struct stat status {};
  if (fstat(fileno(stdin), &status) == 0) {
    if (S_ISREG(status.st_mode)) streams.inputSize = static_cast<std::uintmax_t>(status.st_size);
    streams.inputIsPipe = S_ISFIFO(status.st_mode);
  }
  return streams;
}

int Run(const std::vector<std::string_view>& args) {
  UseBinaryStandardStreams();
  UseFastStandardStreams();
  WholeWriteBuffer errorBuffer;
  std::ostream err(&errorBuffer);
  const int status =
      zqw::zqwfmt::RunZqwfmt(args, std::cin, std::cout, err, DescribeStandardStreams());
  err.flush();
  return status;
}

}  // namespace

#if defined(_WIN32)

// The wide command line names any file; zqwfmt keeps it as UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) arguments.push_back(Utf8FromWide(argv[index]));
  return Run(std::vector<std::string_view>(arguments.begin(), arguments.end()));
}

#else

int main(int argc, char** argv) {
  return Run(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
}

#endif
