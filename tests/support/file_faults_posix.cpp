#include "file_faults_posix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zqw::test::faults {
namespace {

// Plain data, so that calls made before any test (or by the loader) find it
// ready.
char watchedPath[4096];
std::atomic<bool> watching{false};
std::atomic<int> openFailure{0};
std::atomic<int> readFailure{0};
std::atomic<std::size_t> readsBeforeFailure{0};
std::atomic<bool> holding{false};
std::atomic<int> heldReads{0};
std::atomic<std::size_t> opens{0};
std::atomic<std::size_t> statusChecks{0};
std::atomic<std::size_t> bytesRead{0};
thread_local bool holdsMyReads = false;

// Which descriptors are open on the watched file.
constexpr int kTrackedDescriptors = 4096;
// Indexed by descriptor number. Static storage starts out zeroed, so no descriptor is marked
// before the first watched open.
std::array<std::atomic<bool>, kTrackedDescriptors> watchedDescriptors{};

bool IsWatched(const char* path) {
  // The paths are compared as text: another spelling of the same file, such as a relative path, is
  // not watched. The flag is tested first, so the buffer is not looked at while WatchFile has
  // switched watching off.
  return watching.load() && path != nullptr && std::strcmp(path, watchedPath) == 0;
}

bool IsWatched(int descriptor) {
  return descriptor >= 0 && descriptor < kTrackedDescriptors &&
         watchedDescriptors[static_cast<std::size_t>(descriptor)];
}

// The C library's own definition of `name`.
template <typename Function>
Function* Next(const char* name) {
  // RTLD_NEXT starts the search after this object. An ordinary lookup could find the definitions
  // below, which would then call themselves without end.
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) {
    std::fprintf(stderr, "file faults: no %s to pass calls on to\n", name);
    std::abort();
  }
  return reinterpret_cast<Function*>(found);
}

using OpenFunction = int(const char*, int, ...);
using ReadFunction = ssize_t(int, void*, size_t);
using CloseFunction = int(int);
template <typename Status>
using StatFunction = int(const char*, Status*);

// A failure armed for the next call, taken by the one call that sees it.
bool TakeFailure(std::atomic<int>& armed) {
  // The exchange reads and disarms in one step, so two threads racing here cannot both take the
  // same failure.
  const int error = armed.exchange(0);
  if (error == 0) return false;
  errno = error;
  return true;
}

// The armed read failure, once the reads it lets through first have passed.
bool TakeReadFailure() {
  if (readFailure.load() == 0) return false;
  if (readsBeforeFailure.load() > 0) {
    --readsBeforeFailure;
    return false;
  }
  return TakeFailure(readFailure);
}

int Open(const char* name, const char* path, int flags, mode_t mode) {
  static OpenFunction* const next = Next<OpenFunction>(name);
  if (!IsWatched(path)) return next(path, flags, mode);
  // Counted before the armed failure is taken, so an open that is made to fail counts too.
  ++opens;
  if (TakeFailure(openFailure)) return -1;
  const int descriptor = next(path, flags, mode);
  // A descriptor of 4096 or above is handed out unmarked: reads through it are neither counted,
  // failed nor held.
  if (descriptor >= 0 && descriptor < kTrackedDescriptors)
    watchedDescriptors[static_cast<std::size_t>(descriptor)] = true;
  return descriptor;
}

mode_t ModeArgument(int flags, va_list arguments) {
  // The mode is passed only with these flags, and fetching an argument that was not passed is
  // undefined. O_TMPFILE consists of several bits, one shared with O_DIRECTORY, so the whole mask
  // has to match.
  if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
  return static_cast<mode_t>(va_arg(arguments, unsigned));
}

template <typename Status>
int Stat(const char* name, const char* path, Status* status) {
  // One pointer for each Status type, so stat and stat64 each keep the library function that fits
  // their struct.
  static StatFunction<Status>* const next = Next<StatFunction<Status>>(name);
  if (IsWatched(path)) ++statusChecks;
  return next(path, status);
}

}  // namespace

// Watching goes off before the path is rewritten and on again last, so that a call in between is
// not matched against a half-written path. A hold and the marks on descriptors already open are
// left as they are.
void WatchFile(const std::filesystem::path& path) {
  watching = false;
  std::snprintf(watchedPath, sizeof watchedPath, "%s", path.c_str());
  openFailure = 0;
  readFailure = 0;
  opens = 0;
  statusChecks = 0;
  bytesRead = 0;
  watching = true;
}

void FailNextOpen(int error) {
  openFailure = error;
}

void FailNextRead(int error, std::size_t readsFirst) {
  readsBeforeFailure = readsFirst;
  readFailure = error;
}

// Two flags work together: the thread's own one picks whose reads wait, and the shared one lets
// another thread end the wait. After a release the thread's flag stays set but has no effect until
// holding is set again.
void HoldReadsOfThisThread() {
  holding = true;
  holdsMyReads = true;
}

bool ReadIsHeld() {
  return heldReads.load() > 0;
}

void ReleaseHeldReads() {
  holding = false;
}

std::size_t Opens() {
  return opens;
}

std::size_t StatusChecks() {
  return statusChecks;
}

std::size_t BytesRead() {
  return bytesRead;
}

}  // namespace zqw::test::faults

using zqw::test::faults::IsWatched;

// Visible from outside the executable, whatever the build's default: the
// plug-in's calls of these names must bind to them.
#define ZQW_INTERPOSED __attribute__((visibility("default")))

extern "C" {

ZQW_INTERPOSED int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = zqw::test::faults::ModeArgument(flags, arguments);
  va_end(arguments);
  return zqw::test::faults::Open("open", path, flags, mode);
}

ZQW_INTERPOSED int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = zqw::test::faults::ModeArgument(flags, arguments);
  va_end(arguments);
  return zqw::test::faults::Open("open64", path, flags, mode);
}

ZQW_INTERPOSED ssize_t read(int descriptor, void* buffer, size_t size) {
  namespace faults = zqw::test::faults;
  static faults::ReadFunction* const next = faults::Next<faults::ReadFunction>("read");
  if (!IsWatched(descriptor)) return next(descriptor, buffer, size);
  if (faults::TakeReadFailure()) return -1;
  if (faults::holdsMyReads && faults::holding) {
    ++faults::heldReads;
    // A plain sleep, which is a cancellation point, as the real read is.
    while (faults::holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --faults::heldReads;
  }
  const ssize_t count = next(descriptor, buffer, size);
  if (count > 0) faults::bytesRead += static_cast<std::size_t>(count);
  return count;
}

ZQW_INTERPOSED int close(int descriptor) {
  namespace faults = zqw::test::faults;
  static faults::CloseFunction* const next = faults::Next<faults::CloseFunction>("close");
  if (descriptor >= 0 && descriptor < faults::kTrackedDescriptors) {
    // Cleared before the real close: once that returns, the number may be reused by another
    // thread's open, whose fresh mark a later clearing would wipe out.
    faults::watchedDescriptors[static_cast<std::size_t>(descriptor)] = false;
  }
  return next(descriptor);
}

ZQW_INTERPOSED int stat(const char* path, struct stat* status) noexcept {
  return zqw::test::faults::Stat("stat", path, status);
}

ZQW_INTERPOSED int stat64(const char* path, struct stat64* status) noexcept {
  return zqw::test::faults::Stat("stat64", path, status);
}

}  // extern "C"
