// A host's whole life with the plug-in: loaded, called and unloaded again
// thousands of times in one process, and called from threads that end. None
// of it may keep anything behind: a thread-local storage key kept per load
// ends the host after about a thousand loads on Windows, and memory kept per
// load or per thread grows without end. Built for every platform, so that it
// runs against the DLL under wine too.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "catalogue_calls.h"
#include "support/process_holdings.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

// The first rounds may still grow what the process keeps for good (the
// loader's caches, the heap's free lists, a thread's heap arena): the figures
// are taken after them.
constexpr int kWarmUpRounds = 50;
constexpr int kLoadCycles = 3000;
constexpr int kCheckEvery = 500;
constexpr int kEndingThreads = 300;
// Private memory may move by a few pages as the heap arranges itself; memory
// kept per cycle, even 200 bytes of it, goes past this within the cycles.
constexpr std::size_t kPrivateBytesAllowance = 512 * 1024;
// Handles may move by a few as the threading library closes those of ended
// threads when it sees fit; a handle kept per cycle or per thread goes past
// this within the rounds.
constexpr unsigned long kHandleAllowance = 4;
// The 32-bit DLL's GCC run-time keeps one kernel object per load: the lock of
// its unwinder's frame registry, which nothing in the run-time ever closes
// (about 16 million handles per process leave room for millions of loads).
// The 64-bit DLL, whose unwinder needs no registry, and the Linux library
// keep none.
#if defined(_WIN32) && !defined(_WIN64)
constexpr unsigned long kHandlesKeptPerLoad = 1;
#else
constexpr unsigned long kHandlesKeptPerLoad = 0;
#endif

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
// of `what` than `before`, beyond `handlesPerRound` handles a round and the
// allowances.
void ExpectNothingKept(const ProcessHoldings& before, int rounds, const char* what,
                       unsigned long handlesPerRound = 0) {
  const ProcessHoldings after = ProbeProcessHoldings();
  const std::string figures =
      std::to_string(rounds) + " " + what + ": next thread-local key " +
      std::to_string(before.nextThreadKey) + " -> " + std::to_string(after.nextThreadKey) +
      ", private bytes " + std::to_string(before.privateBytes) + " -> " +
      std::to_string(after.privateBytes) + ", next handle " + std::to_string(before.nextHandle) +
      " -> " + std::to_string(after.nextHandle);
  ASSERT_EQ(after.nextThreadKey, before.nextThreadKey) << "thread-local keys kept: " << figures;
  ASSERT_LE(after.privateBytes, before.privateBytes + kPrivateBytesAllowance)
      << "private memory kept: " << figures;
  ASSERT_LE(
      after.nextHandle,
      before.nextHandle + handlesPerRound * static_cast<unsigned long>(rounds) + kHandleAllowance)
      << "handles kept: " << figures;
  if (rounds == kLoadCycles || rounds == kEndingThreads) {
    std::cout << "[ figures  ] " << figures << "\n";
  }
}

TEST_F(StagedLibraryFile, LoadingCallingAndUnloadingKeepsNothing) {
  for (int i = 0; i < kWarmUpRounds; ++i) ASSERT_NO_FATAL_FAILURE(LoadCallUnload());
  const ProcessHoldings before = ProbeProcessHoldings();
  for (int cycle = 1; cycle <= kLoadCycles; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(LoadCallUnload()) << "cycle " << cycle;
    // Checked on the way, so that a key kept per load is reported before the
    // process runs out of them.
    if (cycle % kCheckEvery == 0) {
      ASSERT_NO_FATAL_FAILURE(
          ExpectNothingKept(before, cycle, "load / call / unload cycles", kHandlesKeptPerLoad));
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

}  // namespace
}  // namespace zqw::test
