// The platform layer where there is no Windows: the module's path from the
// dynamic loader, the INI file read once, in blocks, by the module's own
// reader, and the attach notification from the loader's constructors.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ini_reader.h"
#include "module_paths.h"
#include "platform.h"

namespace zqw::platform {
namespace {

// An object inside this module, to ask the loader which file holds it.
const char kModuleAnchor = 0;

// The folder the process was in when the loader mapped the module, against
// which the loader resolved a relative library path. Taken at load into room
// of its own, which needs no memory that could run out; empty if the folder
// could not be had.
char folderAtLoad[PATH_MAX];

// Conditions that say nothing about the INI file but that the process lacks
// something now: the call fails and a later one tries again, rather than
// take the file for missing and keep its defaults until unload.
bool IsResourceShortage(int error) {
  return error == ENOMEM || error == EMFILE || error == ENFILE || error == ENOBUFS ||
         error == EAGAIN;
}

// What a read that lacked a resource throws: the call fails at the exported
// boundary, which catches every exception, and nothing is kept. A plain
// tag, so that throwing it needs nothing more of what ran out (the
// sanitizers' check of a class with virtual functions needs a descriptor).
struct ResourceShortage {};

// The default, unless `error` is a shortage, which fails the call.
std::string DefaultUnlessShortage(int error, std::string_view defaultValue) {
  if (IsResourceShortage(error)) throw ResourceShortage();
  return std::string(defaultValue);
}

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

// The loader runs this when the library is loaded, after its static objects
// are built and before the host can call it, and while the current folder
// is still the one a relative library path was given against.
[[gnu::constructor]] void AttachToProcess() {
  if (::getcwd(folderAtLoad, sizeof folderAtLoad) == nullptr) folderAtLoad[0] = '\0';
  try {
    ObtainModulePaths(&kModuleAnchor);
  } catch (...) {
    // Out of memory at load: the first configuration read fills them instead,
    // from the loader's record and the folder taken above.
  }
}

}  // namespace

std::optional<std::string> ModuleFileName(ModuleHandle module) {
  Dl_info info{};
  if (dladdr(module != nullptr ? module : &kModuleAnchor, &info) == 0 ||
      info.dli_fname == nullptr || *info.dli_fname == '\0') {
    return std::nullopt;
  }
  // The path stays as the loader resolved it: collapsing "link/.." by its
  // letters would name another folder when link is a symbolic link.
  const std::string_view loaderPath = info.dli_fname;
  if (loaderPath.starts_with('/')) return std::string(loaderPath);
  if (folderAtLoad[0] != '/') return std::nullopt;
  return std::string(folderAtLoad) + '/' + std::string(loaderPath);
}

std::string ReadProfileValue(const std::string& path, std::string_view section,
                             std::string_view key, std::string_view defaultValue) {
  // What is checked is what was opened, never the name before opening it: a
  // name swapped in between cannot slip a pipe or a device past the check.
  const FileDescriptor file(OpenWithoutWaiting(path.c_str()));
  if (file.get() < 0) return DefaultUnlessShortage(errno, defaultValue);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return DefaultUnlessShortage(errno, defaultValue);
  if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > kMaxIniFileSize) {
    return std::string(defaultValue);
  }

  IniValueSearch search(section, key);
  const auto block = std::make_unique_for_overwrite<char[]>(kIniReadBlockSize);
  // The size stat gave may be wrong (a /proc file says 0) or may grow while
  // it is read: the limit holds for the bytes read too.
  std::uint64_t bytesRead = 0;
  for (;;) {
    const ssize_t count = ::read(file.get(), block.get(), kIniReadBlockSize);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return DefaultUnlessShortage(errno, defaultValue);
    if (count == 0) break;
    bytesRead += static_cast<std::uint64_t>(count);
    if (bytesRead > kMaxIniFileSize) return std::string(defaultValue);
    if (search.Feed(std::string_view(block.get(), static_cast<std::size_t>(count)))) break;
  }
  std::optional<std::string> value = search.Finish();
  return value ? std::move(*value) : std::string(defaultValue);
}

}  // namespace zqw::platform
