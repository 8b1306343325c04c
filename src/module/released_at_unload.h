#pragma once

// What the module keeps from a first use until unload, and its one release.
// Every such record is a static with no destructor: on glibc a library's
// static destructors run among the exit handlers, while the host's other
// threads and later handlers may still call in and would use a freed record.
// Only the unload, never the process's exit, calls ReleaseEverythingKept.

#include <atomic>

namespace zqw::platform {

class ReleasedAtUnload {
 public:
  ReleasedAtUnload(const ReleasedAtUnload&) = delete;
  ReleasedAtUnload& operator=(const ReleasedAtUnload&) = delete;

 protected:
  // Gives back what the record keeps, leaving it as at load. A function the
  // record names rather than a virtual one: the records have no dynamic type,
  // whose checks (the undefined-behaviour sanitizer's) need resources, file
  // descriptors among them, that a call must do without.
  using Release = void (*)(ReleasedAtUnload& record) noexcept;

  explicit constexpr ReleasedAtUnload(Release release) : release_(release) {}
  // Trivial, so that no destructor of the record is registered at load.
  ~ReleasedAtUnload() = default;

  // Lists the record for the unload; its filler calls this before it first
  // keeps anything. Safe beside other records' calls.
  void ReleaseAtUnload() noexcept;

 private:
  friend void ReleaseEverythingKept() noexcept;

  Release release_;
  ReleasedAtUnload* next_ = nullptr;
  bool listed_ = false;
};

// Releases every record listed. Only at unload, when no call can run.
void ReleaseEverythingKept() noexcept;

}  // namespace zqw::platform
