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
  constexpr ReleasedAtUnload() = default;
  // Trivial, so that no destructor of the record is registered at load.
  ~ReleasedAtUnload() = default;

  // Lists the record for the unload; its filler calls this before it first
  // keeps anything. Safe beside other records' calls.
  void ReleaseAtUnload() noexcept;

 private:
  friend void ReleaseEverythingKept() noexcept;

  // Gives back what the record keeps, leaving it as at load.
  virtual void Release() noexcept = 0;

  ReleasedAtUnload* next_ = nullptr;
  bool listed_ = false;
};

// Releases every record listed. Only at unload, when no call can run.
void ReleaseEverythingKept() noexcept;

}  // namespace zqw::platform
