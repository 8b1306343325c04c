// The INI file where there is no Windows: read once, in blocks, by the
// module's own reader.

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config.h"
#include "ini_file.h"
#include "ini_reader.h"

namespace zqw::platform {
namespace {

// What an open or a status look may answer that says the file is not there
// for this process (no such file or folder, a loop of links, access
// refused); a name too long is none the module can ever open. Every other
// failure says nothing lasting about the file (a network file system that
// timed out, a device that failed, a process short of descriptors): the call
// that needs the value fails and a later one reads again, rather than take
// the file for missing and keep its defaults until unload.
bool SaysAbsent(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EACCES ||
         error == ENAMETOOLONG || error == ENXIO;
}

std::string DefaultUnlessTransient(int error, std::string_view defaultValue) {
  if (!SaysAbsent(error)) throw TransientReadFailure();
  return std::string(defaultValue);
}

// The reading's open, read and close are the only cancellation points in the
// module's calls. A host thread cancelled at one would be unwound through the
// catch-all of the exported function, which the C library does not allow (it
// ends the process), and would leave its fill half done: so a cancellation
// request waits while the file is read, and takes effect at the host's next
// cancellation point after the call. Every other step of a call pays nothing.
class CancellationDeferred {
 public:
  CancellationDeferred() { ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &callerState_); }
  ~CancellationDeferred() {
    int ignored = 0;
    ::pthread_setcancelstate(callerState_, &ignored);
  }
  CancellationDeferred(const CancellationDeferred&) = delete;
  CancellationDeferred& operator=(const CancellationDeferred&) = delete;

 private:
  int callerState_ = PTHREAD_CANCEL_ENABLE;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Opens `path` for reading without waiting: a pipe put there opens at once
// (and is then refused as no regular file), and no terminal becomes the
// process's own. -1 with errno on failure.
int OpenWithoutWaiting(const char* path) {
  int descriptor;
  do {
    descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Reads up to `size` bytes, again when a signal interrupts the read: the
// count read, 0 at the end, or -1 with errno.
ssize_t ReadSome(int descriptor, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(descriptor, buffer, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

// The value in the open file, or nullopt for its default. Only the first
// kIniReadLimit bytes are searched, whatever the size that fstat gives (a
// /proc file says 0, and a file may grow while it is read): a read more
// tells a file that goes on undecided past them from one that ends there.
// A read that fails after the open never says that the key is absent.
std::optional<std::string> SearchFile(int descriptor, std::string_view section,
                                      std::string_view key) {
  IniValueSearch search(section, key);
  const auto block = std::make_unique_for_overwrite<char[]>(kIniReadBlockSize);
  std::uint64_t left = kIniReadLimit;
  for (;;) {
    // Past the limit, a whole block still: a file of records (a /proc file)
    // may refuse a read of one byte.
    const std::size_t wanted =
        left == 0 ? kIniReadBlockSize
                  : static_cast<std::size_t>(std::min<std::uint64_t>(left, kIniReadBlockSize));
    const ssize_t count = ReadSome(descriptor, block.get(), wanted);
    if (count < 0) throw TransientReadFailure();
    if (count == 0) break;
    if (left == 0) return search.DecidedAnswer();
    left -= static_cast<std::uint64_t>(count);
    if (search.Feed(std::string_view(block.get(), static_cast<std::size_t>(count)))) break;
  }
  return search.Finish();
}

}  // namespace

std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue) {
  const CancellationDeferred cancellationDeferred;
  // What is checked is what was opened, never the name before opening it: a
  // name swapped in between cannot slip a pipe or a device past the check.
  const FileDescriptor file(OpenWithoutWaiting(path.c_str()));
  if (file.get() < 0) return DefaultUnlessTransient(errno, defaultValue);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw TransientReadFailure();
  if (!S_ISREG(status.st_mode)) return std::string(defaultValue);
  std::optional<std::string> found = SearchFile(file.get(), section, key);
  return found ? std::move(*found) : std::string(defaultValue);
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  const auto word = [](auto field) { return static_cast<std::uint64_t>(field); };
  return FileIdentity{{word(status.st_dev), word(status.st_ino), word(status.st_size),
                       word(status.st_mtim.tv_sec), word(status.st_mtim.tv_nsec),
                       word(status.st_ctim.tv_sec), word(status.st_ctim.tv_nsec)}};
}

}  // namespace zqw::platform
