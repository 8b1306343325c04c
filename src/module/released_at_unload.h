#pragma once

// What the module keeps from a first use until it is unloaded, and its one
// release. Every such record is a static object with no destructor of its
// own: on glibc a library's static destructors run among the process's exit
// handlers, while the host's other threads and its later exit handlers may
// still be calling in, so a record freed there would be used after its
// release. The module's unload (and only that: not the process's exit)
// releases them all through ReleaseEverythingKept.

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

  // Puts the record on the list that the unload releases. Called by the
  // record's filler before it first keeps anything, at most once per
  // record; safe beside other records' calls.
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
