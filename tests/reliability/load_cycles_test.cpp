// A host's whole life with the plug-in: loaded, called and unloaded again
// thousands of times in one process, and called from threads that end. None
// of it may keep anything behind: a thread-local storage key kept per load
// ends the host after about a thousand loads on Windows, and memory kept per
// load or per thread grows without end. Built for every platform, so that it
// runs against the DLL under wine too.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "catalogue_calls.h"
#include "support/process_holdings.h"
#include "support/staged_plugin.h"

#if defined(_WIN32)
#include "support/address_space_hold_win32.h"
#endif

namespace zqw::test {
namespace {

// The first rounds may still grow what the process keeps for good (the
// loader's caches, the heap's free lists, a thread's heap arena): the figures
// are taken after them.
constexpr int kWarmUpRounds = 50;
// A hundred thousand natively (about 18 s, nearly all of it the loader's
// work); fewer where each cycle is far slower: under an emulator (wine, qemu)
// and in the sanitizers' builds, which look for faults within a cycle.
#if defined(ZQW_UNDER_EMULATOR) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLoadCycles = 3000;
#else
constexpr int kLoadCycles = 100000;
#endif
constexpr int kCheckEvery = kLoadCycles / 5;
constexpr int kEndingThreads = 300;
// Private memory may move by a few pages as the heap arranges itself; memory
// kept per cycle, even 200 bytes of it, goes past this within the cycles.
constexpr std::size_t kPrivateBytesAllowance = 512 * 1024;
// Handles may move by a few as the threading library closes those of ended
// threads when it sees fit; a handle kept per cycle or per thread goes past
// this within the rounds.
constexpr unsigned long kHandleAllowance = 4;
// The heap may map or give back a region of its own now and then.
constexpr std::size_t kMappingAllowance = 4;
// Every function on its main paths, the labels and templates read from the INI
// file included, and the identifier list: all that a load can fill.
void CallEverything(const host::PluginApi& api) {
  for (const CatalogueCall& call : ConfiguredCalls()) {
    ASSERT_EQ(CallThrough(api, call.id, call.input), call.expected) << call.id << " " << call.input;
  }
  ASSERT_EQ(CheckIdentifierList(api), "");
}

// The built plug-in copied, with the configured INI file, into a folder of
// its own, to be loaded from there any number of times.
class StagedLibraryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = host::StageLibraryCopy(directory_.path());
    host::WriteIniBeside(directory_.path(), kConfiguredIni);
  }

  void LoadCallUnload() const {
    const host::PluginLibrary plugin(library_);
    CallEverything(plugin.api());
  }

  const host::TemporaryFolder directory_;
  std::filesystem::path library_;
};

// Fails, with the figures, if the process holds more after `rounds` rounds
// of `what` than `before`, beyond the allowances.
void ExpectNothingKept(const ProcessHoldings& before, int rounds, const char* what) {
  const ProcessHoldings after = ProbeProcessHoldings();
  const std::string figures =
      std::to_string(rounds) + " " + what + ": next thread-local key " +
      std::to_string(before.nextThreadKey) + " -> " + std::to_string(after.nextThreadKey) +
      ", private bytes " + std::to_string(before.privateBytes) + " -> " +
      std::to_string(after.privateBytes) + ", next handle " + std::to_string(before.nextHandle) +
      " -> " + std::to_string(after.nextHandle) + ", mappings " + std::to_string(before.mappings) +
      " -> " + std::to_string(after.mappings);
  ASSERT_EQ(after.nextThreadKey, before.nextThreadKey) << "thread-local keys kept: " << figures;
  ASSERT_LE(after.privateBytes, before.privateBytes + kPrivateBytesAllowance)
      << "private memory kept: " << figures;
  ASSERT_LE(after.nextHandle, before.nextHandle + kHandleAllowance) << "handles kept: " << figures;
  ASSERT_LE(after.mappings, before.mappings + kMappingAllowance) << "mappings kept: " << figures;
  std::cout << "[ figures  ] " << figures << "\n";
}

TEST_F(StagedLibraryFile, LoadingCallingAndUnloadingKeepsNothing) {
  for (int i = 0; i < kWarmUpRounds; ++i) ASSERT_NO_FATAL_FAILURE(LoadCallUnload());
  const ProcessHoldings before = ProbeProcessHoldings();
  for (int cycle = 1; cycle <= kLoadCycles; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(LoadCallUnload()) << "cycle " << cycle;
    // Checked on the way, so that a key kept per load is reported before the
    // process runs out of them.
    if (cycle % kCheckEvery == 0) {
      ASSERT_NO_FATAL_FAILURE(ExpectNothingKept(before, cycle, "load / call / unload cycles"));
    }
  }
}

TEST_F(StagedLibraryFile, HostThreadsThatCallAndEndKeepNothing) {
  const host::PluginLibrary plugin(library_);
  const auto callOnANewThread = [&plugin] {
    std::thread([&plugin] { CallEverything(plugin.api()); }).join();
  };
  for (int i = 0; i < kWarmUpRounds; ++i) callOnANewThread();
  const ProcessHoldings before = ProbeProcessHoldings();
  for (int i = 0; i < kEndingThreads; ++i) callOnANewThread();
  ExpectNothingKept(before, kEndingThreads, "threads that called and ended");
}

#if defined(_WIN32)
// Loads in which memory runs out inside the plug-in: its run-time throws, and
// on Windows makes what exceptions need in a load (a lock and a thread-local
// storage index for each thread's exception record) the first time. A host
// short of memory loads and unloads as any other, and must not lose them.
constexpr int kShortOfMemoryLoads = 40;

// The quoting of a text too long to be copied without a larger heap.
std::string TextTooLongForTheHeap() {
  return std::string(64 * 1024 * 1024, 'A');
}

// Loads the plug-in, makes one call in which its memory runs out, and unloads
// it. The call is made without the kit's checks, which would allocate too.
void LoadRunOutOfMemoryUnload(const std::filesystem::path& library, const std::string& input) {
  const host::PluginLibrary plugin(library);
  char* output = nullptr;
  std::int32_t error = 0;
  std::int32_t status = 0;
  std::size_t reserved = 0;
  {
    const AddressSpaceHold hold;
    reserved = hold.reservedBytes();
    status = plugin.api().functionCall("API2_FORMAT1", input.c_str(), &output, &error);
  }
  ASSERT_GT(reserved, 0u);
  ASSERT_EQ(status, ZQW_STATUS_FAILURE);
  ASSERT_EQ(error, ZQW_ERROR_INTERNAL) << "memory did not run out inside the call";
  ASSERT_EQ(output, nullptr);
}

TEST_F(StagedLibraryFile, LoadsInWhichMemoryRanOutKeepNothing) {
  if constexpr (sizeof(void*) > 4) {
    GTEST_SKIP() << "a 64-bit address space is too large to be held (wine takes 20 s for half "
                    "of it, and then ends the process)";
  }
  const std::string input = TextTooLongForTheHeap();
  ASSERT_NO_FATAL_FAILURE(LoadRunOutOfMemoryUnload(library_, input));
  const ProcessHoldings before = ProbeProcessHoldings();
  for (int load = 1; load <= kShortOfMemoryLoads; ++load) {
    ASSERT_NO_FATAL_FAILURE(LoadRunOutOfMemoryUnload(library_, input)) << "load " << load;
  }
  ExpectNothingKept(before, kShortOfMemoryLoads, "loads in which memory ran out");
}
#endif

}  // namespace
}  // namespace zqw::test
