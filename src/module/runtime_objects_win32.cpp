// How the Windows DLL keeps nothing of a load after its unload: the one place
// that says why it is built as it is (cmake/ points here). A host may load and
// unload the plug-in any number of times, and a process has only about 1,088
// TLS indexes: whatever a load keeps, a host pays for every cycle until a load
// fails.
//
// The thread model. mingw-w64's posix model brings in winpthreads, which takes
// a TLS index and two kernel objects at every load for good; the win32 model
// lacks std::mutex and std::thread, which the module does not need (its first
// fills poll a lock of their own, fill_gate_win32.cpp). So the DLL is built by
// the win32 model's driver (cmake/mingw-win32-thread-model.sh); zqwfmt and the
// tests, which use std::thread and are loaded once, keep the posix one.
//
// The run-time's objects. Linked statically, GCC's unwinder frame registry
// (32-bit x86) still makes a semaphore at every load, and its emulated TLS (the
// exception being thrown) a lock and a TLS index in a load that throws. The
// build links copies of both whose CreateSemaphoreW and TlsAlloc come here
// (cmake/mingw-runtime-objects.cmake), and DllMain's unload releases what they
// made, with the C++ run-time's reserve for exceptions when memory runs out.
//
// No object of the module is a function's static: some run-times make a kernel
// object for the guard of one at every load and never close it.

#include "runtime_objects_win32.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace zqw::platform {
namespace {

// What the run-time makes, remembered to be released at the unload. Each
// object is made once per load, so `room` holds them all; one past it would
// be kept per load again, which the load and unload test sees.
template <typename Made, std::size_t room>
class MadeForTheLoad {
 public:
  void Remember(Made made) noexcept {
    const std::size_t slot = count_.fetch_add(1, std::memory_order_relaxed);
    if (slot < room) made_[slot].store(made, std::memory_order_release);
  }

  template <typename Release>
  void ReleaseAll(Release release) noexcept {
    const std::size_t count = count_.exchange(0, std::memory_order_acquire);
    for (std::size_t slot = 0; slot < count && slot < room; ++slot) {
      release(made_[slot].load(std::memory_order_acquire));
    }
  }

 private:
  std::array<std::atomic<Made>, room> made_{};
  std::atomic<std::size_t> count_{0};
};

// The frame registry's lock and the emulated storage's lock.
constinit MadeForTheLoad<HANDLE, 2> runtimeSemaphores;
// The emulated storage's index.
constinit MadeForTheLoad<DWORD, 1> runtimeTlsIndexes;

HANDLE WINAPI CreateRuntimeSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount,
                                     LONG maximumCount, LPCWSTR name) {
  HANDLE semaphore = CreateSemaphoreW(attributes, initialCount, maximumCount, name);
  if (semaphore != nullptr) runtimeSemaphores.Remember(semaphore);
  return semaphore;
}

DWORD WINAPI AllocateRuntimeTlsIndex() {
  const DWORD index = TlsAlloc();
  if (index != TLS_OUT_OF_INDEXES) runtimeTlsIndexes.Remember(index);
  return index;
}

}  // namespace

void ReleaseRuntimeObjects() noexcept {
  runtimeSemaphores.ReleaseAll([](HANDLE semaphore) { CloseHandle(semaphore); });
  runtimeTlsIndexes.ReleaseAll([](DWORD index) { TlsFree(index); });
}

}  // namespace zqw::platform

// The names the copied run-time objects call through, in place of their
// import table entries: pointers to the functions, as those entries are.
extern "C" {
extern decltype(&CreateSemaphoreW) const zqw_runtime_CreateSemaphoreW;
extern decltype(&TlsAlloc) const zqw_runtime_TlsAlloc;
decltype(&CreateSemaphoreW) const zqw_runtime_CreateSemaphoreW =
    zqw::platform::CreateRuntimeSemaphore;
decltype(&TlsAlloc) const zqw_runtime_TlsAlloc = zqw::platform::AllocateRuntimeTlsIndex;
}
