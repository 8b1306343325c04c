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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "ini_file.h"
#include "ini_reader.h"

namespace zqw::platform {
namespace {

// Conditions that say nothing about the INI file but that the process lacks
// something now, or that the device failed this time: the call that needs
// the value fails and a later one reads again, rather than take the file for
// missing and keep its defaults until unload.
bool IsTransient(int error) {
  return error == ENOMEM || error == EMFILE || error == ENFILE || error == ENOBUFS ||
         error == EAGAIN || error == EIO;
}

// The default in place of every value asked, unless `error` is transient,
// which fails the read.
std::vector<std::string> DefaultsUnlessTransient(int error, std::size_t count,
                                                 std::string_view defaultValue) {
  if (IsTransient(error)) throw TransientReadFailure();
  return std::vector<std::string>(count, std::string(defaultValue));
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

// The value of each question in the open file, or nullopt for its default.
// Only the first kIniReadLimit bytes are searched, whatever the size that
// fstat gives (a /proc file says 0, and a file may grow while it is read):
// one byte more tells a file that goes on undecided past them from one that
// ends there.
std::vector<std::optional<std::string>> SearchFile(int descriptor,
                                                   std::span<const IniQuestion> questions) {
  IniValueSearch search(questions);
  const auto block = std::make_unique_for_overwrite<char[]>(kIniReadBlockSize);
  std::uint64_t left = kIniReadLimit;
  for (;;) {
    const std::size_t wanted =
        left == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(left, kIniReadBlockSize));
    const ssize_t count = ReadSome(descriptor, block.get(), wanted);
    if (count < 0) {
      if (IsTransient(errno)) throw TransientReadFailure();
      return search.DecidedAnswers();
    }
    if (count == 0) break;
    if (left == 0) return search.DecidedAnswers();
    left -= static_cast<std::uint64_t>(count);
    if (search.Feed(std::string_view(block.get(), static_cast<std::size_t>(count)))) break;
  }
  return search.FinishAll();
}

}  // namespace

std::vector<std::string> ReadProfileValues(const std::string& path,
                                           std::span<const IniQuestion> questions,
                                           std::string_view defaultValue) {
  const CancellationDeferred cancellationDeferred;
  // What is checked is what was opened, never the name before opening it: a
  // name swapped in between cannot slip a pipe or a device past the check.
  const FileDescriptor file(OpenWithoutWaiting(path.c_str()));
  if (file.get() < 0) return DefaultsUnlessTransient(errno, questions.size(), defaultValue);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    return DefaultsUnlessTransient(errno, questions.size(), defaultValue);
  }
  if (!S_ISREG(status.st_mode)) return DefaultsUnlessTransient(0, questions.size(), defaultValue);
  std::vector<std::string> values;
  values.reserve(questions.size());
  for (std::optional<std::string>& found : SearchFile(file.get(), questions)) {
    values.push_back(found ? std::move(*found) : std::string(defaultValue));
  }
  return values;
}

std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue) {
  const IniQuestion question{section, key};
  return std::move(ReadProfileValues(path, {&question, 1}, defaultValue).front());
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
