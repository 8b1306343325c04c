// What real host processes do while a call reads the INI file: cancel the
// calling thread, fork, ask for other values on other threads, run short of
// what a read needs. The file's reads are held or made to fail through the
// file faults of tests/support, so that each case happens exactly where it
// is meant to, every time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "plugin_call.h"
#include "support/child_process_posix.h"
#include "support/file_faults_posix.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

using namespace std::chrono_literals;

// A date whose day is out of range shows the label; a valid one needs none.
constexpr std::string_view kDateId = "API_DATE_from_JJMMAA_BCD";
constexpr std::string_view kOutOfRange = "320312";
constexpr std::string_view kValidDate = "050312";
constexpr std::string_view kMinSecId = "API_MIN_SEC_2OCTETS";
constexpr std::string_view kElapsedTimeId = "API_TEMPS_ECOULE_7OCTETS";
constexpr std::string_view kDayTimeId = "API_TEMPS_JJHHMMSS_4OCTETS";

// Long enough for any call here, short enough that a call that waits for
// ever fails the test quickly.
constexpr auto kPatience = 20s;

std::string Ini(std::string_view label) {
  return "[API_MIN_SEC_2OCTETS]\nLabel=$MINUTES$:$SECONDS$\n[CONFIGURATION]\nDate.ErrorLabel=" +
         std::string(label) + "\n";
}

void RewriteIni(const StagedPlugin& plugin, const std::string& contents) {
  std::ofstream(plugin.iniPath(), std::ios::binary | std::ios::trunc) << contents;
}

// Waits until a thread is held in a read of the watched file.
void AwaitHeldRead() {
  while (!faults::ReadIsHeld()) std::this_thread::sleep_for(1ms);
}

// A call made on a thread of its own, whose result is awaited with patience.
std::future<CallResult> CallOnAnotherThread(const StagedPlugin& plugin, std::string_view id,
                                            std::string_view input) {
  return std::async(std::launch::async, [&plugin, id, input] {
    return host::CaptureCall(plugin.api(), id, input).result;
  });
}

// A first call (by default one that needs the label), on a thread of its own
// whose read of the INI file is held until the test lets it go; returns once
// the read is held.
std::future<CallResult> StartHeldLabelRead(const StagedPlugin& plugin,
                                           std::string_view id = kDateId,
                                           std::string_view input = kOutOfRange) {
  faults::WatchFile(plugin.iniPath());
  auto reader = std::async(std::launch::async, [&plugin, id, input] {
    faults::HoldReadsOfThisThread();
    return host::CaptureCall(plugin.api(), id, input).result;
  });
  AwaitHeldRead();
  return reader;
}

// The call's result, or a test failure if it has not come within patience;
// held reads are let go first in that case, so that the call can end.
CallResult Await(std::future<CallResult>& call) {
  if (call.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the call did not return while another thread's read was held";
    faults::ReleaseHeldReads();
  }
  return call.get();
}

// A host thread that calls in a loop, with the cancellation points of a
// host's own work between its calls.
struct CancelledCaller {
  const StagedPlugin* plugin;
  std::atomic<int> callsReturned{0};
  CallResult lastResult;

  // Each call in a frame of its own, which returns before the cancellation
  // point: a cancellation unwinds the thread's frames without the address
  // sanitizer seeing their temporaries go, and a frame that held one would
  // leave its stack marked out of scope for the thread's own end.
  [[gnu::noinline]] void CallOnce() {
    lastResult = host::CaptureCall(plugin->api(), kDateId, kOutOfRange).result;
    ++callsReturned;
  }

  static void* Run(void* self) {
    auto& caller = *static_cast<CancelledCaller*>(self);
    for (;;) {
      caller.CallOnce();
      pthread_testcancel();
    }
  }
};

// The thread is cancelled while it reads the INI file of an empty label (a
// value the module reads again while the file changes): the call completes
// with its result, the thread ends at its next cancellation point, and the
// module serves the next call on another thread, which sees a value written
// into the file since.
TEST(HostThreadCancelled, InsideTheIniReadEndsAfterTheCallAndLeavesTheModuleWhole) {
  for (int run = 0; run < 20; ++run) {
    const StagedPlugin plugin(Ini(""));
    faults::WatchFile(plugin.iniPath());
    CancelledCaller caller{&plugin, {}, {}};
    pthread_t thread{};
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void* self) -> void* {
                    faults::HoldReadsOfThisThread();
                    return CancelledCaller::Run(self);
                  },
                  &caller),
              0);
    AwaitHeldRead();
    ASSERT_EQ(pthread_cancel(thread), 0);
    std::this_thread::sleep_for(2ms);  // time for a cancellation to act, were the read one
    faults::ReleaseHeldReads();
    void* ended = nullptr;
    ASSERT_EQ(pthread_join(thread, &ended), 0);
    EXPECT_EQ(ended, PTHREAD_CANCELED) << "run " << run;
    EXPECT_EQ(caller.callsReturned, 1) << "run " << run;
    EXPECT_EQ(caller.lastResult, Ok("")) << "run " << run;

    auto next = CallOnAnotherThread(plugin, kDateId, kOutOfRange);
    EXPECT_EQ(Await(next), Ok("")) << "run " << run;
    RewriteIni(plugin, Ini("Date invalide"));
    EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("Date invalide")) << "run " << run;
  }
}

// Children forked while a thread of the parent is inside the first read of
// a value (the label, or a duration template) can each make that first read
// themselves.
TEST(HostForks, WhileAThreadReadsTheIniEachChildReadsItItself) {
  struct HeldRead {
    std::string_view id;
    std::string_view input;
    std::string_view output;
  };
  for (const HeldRead& held :
       {HeldRead{kDateId, kOutOfRange, "Date invalide"}, HeldRead{kMinSecId, "0077", "01:59"}}) {
    const StagedPlugin plugin(Ini("Date invalide"));
    auto reader = StartHeldLabelRead(plugin, held.id, held.input);
    std::vector<pid_t> children;
    for (int child = 0; child < 20; ++child) {
      children.push_back(ForkChild([&plugin, held] {
        const CallResult value = host::CaptureCall(plugin.api(), held.id, held.input).result;
        const CallResult date = host::CaptureCall(plugin.api(), kDateId, kValidDate).result;
        return value == Ok(std::string(held.output)) && date == Ok("05 / 03 / 2012") ? 0 : 1;
      }));
    }
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (std::size_t child = 0; child < children.size(); ++child) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      const ChildEnd end = WaitForChild(children[child], std::max(left, 0ms));
      EXPECT_TRUE(end.Succeeded()) << held.id << ", child " << child << ": " << end;
    }
    faults::ReleaseHeldReads();
    EXPECT_EQ(Await(reader), Ok(std::string(held.output))) << held.id;
  }
}

// The exit codes by which a child says that the kernel would not give the
// test what it needs, so that the test is skipped rather than failed.
constexpr int kNoPidNamespace = 77;
constexpr int kNoPidChoice = 78;

// Runs `body` as process 1 of a pid namespace of its own (in a user
// namespace of its own, which needs no privilege where the kernel allows
// it); its exit code, or kNoPidNamespace.
ChildEnd RunAsProcessOne(const std::function<int()>& body) {
  return RunInChild(
      [&body] {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) return kNoPidNamespace;
        const ChildEnd end = RunInChild(body, kPatience);
        return end.Succeeded() ? 0 : end.exited ? end.exitCode : 1;
      },
      kPatience + 5s);
}

// Makes the next process forked in this pid namespace get id `next`.
bool ChooseNextPid(pid_t next) {
  const int file = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
  if (file < 0) return false;
  const std::string last = std::to_string(next - 1);
  const bool written = ::write(file, last.data(), last.size()) == static_cast<ssize_t>(last.size());
  ::close(file);
  return written;
}

// The exit code of a child, waited for with patience: 0 only if it
// succeeded, its own code if it gave one, 1 otherwise.
int ExitCodeOf(pid_t child) {
  const ChildEnd end = WaitForChild(child, kPatience);
  return end.Succeeded() ? 0 : end.exited ? end.exitCode : 1;
}

// Why the test cannot be made, if the child said the kernel refused it.
std::optional<std::string> RefusedByTheKernel(const ChildEnd& end) {
  if (end.exited && end.exitCode == kNoPidNamespace) {
    return "no pid namespace: unshare(CLONE_NEWUSER | CLONE_NEWPID) was refused (as it is to a "
           "process with several threads, under the thread sanitizer)";
  }
  if (end.exited && end.exitCode == kNoPidChoice) {
    return "the next process id cannot be chosen (/proc/sys/kernel/ns_last_pid)";
  }
  return std::nullopt;
}

// A process A forks B while a thread of A is inside the first read of the
// label; A ends, and B, which has not called the plug-in, forks C, which the
// kernel hands A's old id. C's first call reads the label itself: nothing
// that A's thread left taken counts as its own.
TEST(HostForks, AChildHandedTheIdOfAGoneFillerReadsTheValueItself) {
  const StagedPlugin plugin(Ini("Date invalide"));
  const ChildEnd end = RunAsProcessOne([&plugin] {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 1;
    const pid_t filler = ForkChild([&plugin, &pipeEnds]() -> int {
      auto reader = StartHeldLabelRead(plugin);
      const pid_t fillerId = ::getpid();
      const pid_t forker = ForkChild([&plugin, fillerId] {
        while (::kill(fillerId, 0) == 0) std::this_thread::sleep_for(1ms);
        if (!ChooseNextPid(fillerId)) return kNoPidChoice;
        const pid_t reused = ForkChild([&plugin, fillerId] {
          if (::getpid() != fillerId) return kNoPidChoice;
          return host::CaptureCall(plugin.api(), kDateId, kOutOfRange).result == Ok("Date invalide")
                     ? 0
                     : 1;
        });
        return ExitCodeOf(reused);
      });
      // Ends with its reader still held: the reader's future would wait.
      ::_exit(::write(pipeEnds[1], &forker, sizeof forker) == sizeof forker ? 0 : 1);
    });
    pid_t forker = -1;
    if (ExitCodeOf(filler) != 0 || ::read(pipeEnds[0], &forker, sizeof forker) != sizeof forker) {
      return 1;
    }
    return ExitCodeOf(forker);
  });
  if (const std::optional<std::string> refused = RefusedByTheKernel(end)) GTEST_SKIP() << *refused;
  EXPECT_TRUE(end.Succeeded()) << end;
}

// A container's entry point is process 1: its calls fill and read a value
// again and again (a label configured empty is read at each call) like any
// other process's.
TEST(HostAsProcessOne, FillsAndReadsAgainAtEveryCall) {
  const StagedPlugin plugin(Ini(""));
  const ChildEnd end = RunAsProcessOne([&plugin] {
    if (::getpid() != 1) return 1;
    for (int call = 0; call < 3; ++call) {
      if (host::CaptureCall(plugin.api(), kDateId, kOutOfRange).result != Ok("")) return 2;
      if (host::CaptureCall(plugin.api(), kMinSecId, "0077").result != Ok("01:59")) return 3;
    }
    return 0;
  });
  if (const std::optional<std::string> refused = RefusedByTheKernel(end)) GTEST_SKIP() << *refused;
  EXPECT_TRUE(end.Succeeded()) << end;
}

// A pre-forking server: the parent loads the plug-in and never calls it, and
// each of 20 workers converts durations and dates.
TEST(HostForks, EachWorkerOfAPreForkingParentConverts) {
  const StagedPlugin plugin(Ini("Date invalide"));
  std::vector<pid_t> workers;
  for (int worker = 0; worker < 20; ++worker) {
    workers.push_back(ForkChild([&plugin] {
      for (int call = 0; call < 50; ++call) {
        if (host::CaptureCall(plugin.api(), kDateId, kOutOfRange).result != Ok("Date invalide") ||
            host::CaptureCall(plugin.api(), kMinSecId, "0077").result != Ok("01:59") ||
            host::CaptureCall(plugin.api(), kElapsedTimeId, "01000A0001E240").result !=
                Ok("Undefined label")) {
          return 1;
        }
      }
      return 0;
    }));
  }
  for (std::size_t worker = 0; worker < workers.size(); ++worker) {
    const ChildEnd end = WaitForChild(workers[worker], kPatience);
    EXPECT_TRUE(end.Succeeded()) << "worker " << worker << ": " << end;
  }
}

// A host started with its standard input closed: the INI file opens as
// descriptor 0, is read like any other, and is closed again.
TEST(HostWithoutStandardInput, ReadsTheIniOpenedAsDescriptorZeroAndClosesIt) {
  const StagedPlugin plugin(Ini("Date invalide"));
  const ChildEnd end = RunInChild(
      [&plugin] {
        ::close(STDIN_FILENO);
        if (host::CaptureCall(plugin.api(), kDateId, kOutOfRange).result != Ok("Date invalide")) {
          return 1;
        }
        return ::fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF ? 0 : 2;
      },
      kPatience);
  EXPECT_TRUE(end.Succeeded()) << end << " (1: wrong label, 2: descriptor 0 left open)";
}

// While one thread's first read of the label is held, another thread's first
// read of a duration template goes ahead, and the threads that want the
// label too wait for the one read rather than make their own.
TEST(SlowIniRead, OfOneValueHoldsUpNoOtherAndIsMadeOnce) {
  const StagedPlugin plugin(Ini("Date invalide"));
  auto reader = StartHeldLabelRead(plugin);
  const std::size_t opensForTheLabel = faults::Opens();

  std::vector<std::future<CallResult>> sameValue;
  for (int thread = 0; thread < 4; ++thread) {
    sameValue.push_back(CallOnAnotherThread(plugin, kDateId, kOutOfRange));
  }
  auto otherValue = CallOnAnotherThread(plugin, kMinSecId, "0077");
  EXPECT_EQ(Await(otherValue), Ok("01:59"));
  EXPECT_TRUE(faults::ReadIsHeld()) << "the label's read ended before the other value came";
  const std::size_t opensForTheTemplates = faults::Opens() - opensForTheLabel;

  // Time for the threads that want the label to reach it, so that a read of
  // their own would show.
  std::this_thread::sleep_for(20ms);
  faults::ReleaseHeldReads();
  EXPECT_EQ(Await(reader), Ok("Date invalide"));
  for (auto& call : sameValue) EXPECT_EQ(Await(call), Ok("Date invalide"));
  EXPECT_EQ(faults::Opens() - opensForTheTemplates, opensForTheLabel)
      << "the threads that waited for the label read it again";
}

// An I/O error says nothing lasting about the file: the call that needs the
// label fails, one that needs none is answered, and the next call reads it.
TEST(TransientIniFailure, AnIoErrorAtOpenIsNotKept) {
  for (const std::string_view first : {kOutOfRange, kValidDate}) {
    const StagedPlugin plugin(Ini("Date invalide"));
    faults::WatchFile(plugin.iniPath());
    faults::FailNextOpen(EIO);
    EXPECT_EQ(plugin.Call(kDateId, first),
              first == kValidDate ? Ok("05 / 03 / 2012") : Refused(ZQW_ERROR_INTERNAL));
    EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("Date invalide")) << "first " << first;
  }
}

// Only what says that the file is absent keeps the default. Any other failure
// at open, and any failed read after the open (of the first block or of a
// later one), fails the call that needs the value and leaves it unread, so
// that the next call reads it.
TEST(TransientIniFailure, OnlyAnAbsentFileKeepsTheDefault) {
  enum class Where { kOpen, kFirstRead, kLaterRead };
  // The label after more than a block, so that the later read is needed.
  const std::string ini = std::string(3 * 64 * 1024, ';') + "\n" + Ini("Date invalide");
  for (const int error : {EIO, ESTALE, ETIMEDOUT, ECONNRESET, EHOSTDOWN}) {
    for (const Where where : {Where::kOpen, Where::kFirstRead, Where::kLaterRead}) {
      const StagedPlugin plugin(ini);
      faults::WatchFile(plugin.iniPath());
      if (where == Where::kOpen) faults::FailNextOpen(error);
      if (where != Where::kOpen) faults::FailNextRead(error, where == Where::kLaterRead ? 1 : 0);
      const std::string what = std::string(strerrorname_np(error)) + " at read " +
                               std::to_string(static_cast<int>(where));
      EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Refused(ZQW_ERROR_INTERNAL)) << what;
      EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("Date invalide")) << what;
    }
  }
  for (const int error : {ENOENT, EACCES}) {
    const StagedPlugin plugin(Ini("Date invalide"));
    faults::WatchFile(plugin.iniPath());
    faults::FailNextOpen(error);
    EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("Undefined label")) << strerrorname_np(error);
    EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("Undefined label")) << strerrorname_np(error);
    EXPECT_EQ(faults::Opens(), 1u) << strerrorname_np(error) << ": the default was not kept";
  }
}

// An I/O error in the read of a duration template fails only the calls that
// need that template, and is not kept.
TEST(TransientIniFailure, AnIoErrorInTheReadIsNotKept) {
  const StagedPlugin plugin(Ini("Date invalide"));
  faults::WatchFile(plugin.iniPath());
  faults::FailNextRead(EIO);
  EXPECT_EQ(plugin.Call(kElapsedTimeId, "01000A0001E240"), Refused(ZQW_ERROR_INTERNAL));
  faults::FailNextRead(EIO);
  EXPECT_EQ(plugin.Call(kElapsedTimeId, "01"), Refused(ZQW_ERROR_BAD_LENGTH));
  EXPECT_EQ(plugin.Call(kMinSecId, "0077"), Ok("01:59"));
  EXPECT_EQ(plugin.Call(kElapsedTimeId, "01000A0001E240"), Ok("Undefined label"));
}

// The first duration call reads each of the three templates once, and no
// later call reads a kept one again.
TEST(DurationTemplates, TheFirstCallReadsEachOnceAndLaterCallsNone) {
  const StagedPlugin plugin(Ini("Date invalide"));
  faults::WatchFile(plugin.iniPath());
  EXPECT_EQ(plugin.Call(kMinSecId, "0077"), Ok("01:59"));
  EXPECT_EQ(faults::Opens(), 3u);

  EXPECT_EQ(plugin.Call(kElapsedTimeId, "01000A0001E240"), Ok("Undefined label"));
  EXPECT_EQ(plugin.Call(kDayTimeId, "0001E240"), Ok("Undefined label"));
  EXPECT_EQ(plugin.Call(kMinSecId, "0077"), Ok("01:59"));
  EXPECT_EQ(faults::Opens(), 3u) << "a kept template was read again";
}

// While one thread's first duration call is held in its read, the first
// duration calls of other threads wait for its outcome rather than read the
// templates again.
TEST(DurationTemplates, ThreadsThatAskAtOnceReadEachOnce) {
  const StagedPlugin plugin(Ini("Date invalide"));
  auto reader = StartHeldLabelRead(plugin, kMinSecId, "0077");
  std::vector<std::future<CallResult>> others;
  for (int thread = 0; thread < 4; ++thread) {
    others.push_back(CallOnAnotherThread(plugin, thread % 2 == 0 ? kMinSecId : kElapsedTimeId,
                                         thread % 2 == 0 ? "0077" : "01000A0001E240"));
  }
  // Time for the other threads to reach the templates, so that a read of
  // their own would show.
  std::this_thread::sleep_for(20ms);
  faults::ReleaseHeldReads();
  EXPECT_EQ(Await(reader), Ok("01:59"));
  for (int thread = 0; thread < 4; ++thread) {
    EXPECT_EQ(Await(others[static_cast<std::size_t>(thread)]),
              thread % 2 == 0 ? Ok("01:59") : Ok("Undefined label"))
        << "thread " << thread;
  }
  EXPECT_EQ(faults::Opens(), 3u) << "the threads that waited read a template again";
}

// A label configured empty in a large file is read once while the file stays
// as it is: each later call looks at the file's status only.
TEST(EmptyConfiguredLabel, CostsOneStatusCheckPerCallWhileTheFileStaysAsItIs) {
  const std::string comments(1 << 20, ';');
  const StagedPlugin plugin(Ini("").insert(0, comments + "\n"));
  faults::WatchFile(plugin.iniPath());
  EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok(""));
  EXPECT_EQ(faults::Opens(), 1u);

  constexpr std::size_t kCalls = 1000;
  const std::size_t checksBefore = faults::StatusChecks();
  for (std::size_t call = 0; call < kCalls; ++call) {
    ASSERT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("")) << "call " << call;
  }
  EXPECT_EQ(faults::Opens(), 1u) << "the unchanged file was read again";
  EXPECT_EQ(faults::StatusChecks() - checksBefore, kCalls);

  RewriteIni(plugin, Ini("Enfin"));
  EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("Enfin"));
  EXPECT_EQ(faults::Opens(), 2u);
}

// Threads use a label configured empty while the file is replaced again and
// again (a new file renamed over it, as editors save), still with the label
// empty: the module reads it again as often as it changes, and no call sees
// anything but the empty label.
TEST(EmptyConfiguredLabel, StaysEmptyForThreadsWhileTheFileKeepsChanging) {
  const StagedPlugin plugin(Ini(""));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (std::size_t length = 0; !stop; length = (length + 1) % 64) {
      const std::filesystem::path next = plugin.directory() / "next.ini";
      std::ofstream(next, std::ios::binary) << std::string(length, ';') << "\n" << Ini("");
      std::filesystem::rename(next, plugin.iniPath());
    }
  });
  std::vector<std::future<std::size_t>> callers;
  for (int thread = 0; thread < 4; ++thread) {
    callers.push_back(std::async(std::launch::async, [&plugin] {
      std::size_t wrong = 0;
      for (int call = 0; call < 300; ++call) {
        if (host::CaptureCall(plugin.api(), kDateId, kOutOfRange).result != Ok("")) ++wrong;
      }
      return wrong;
    }));
  }
  for (auto& caller : callers) EXPECT_EQ(caller.get(), 0u);
  stop = true;
  writer.join();
  RewriteIni(plugin, Ini("Enfin"));
  EXPECT_EQ(plugin.Call(kDateId, kOutOfRange), Ok("Enfin"));
}

}  // namespace
}  // namespace zqw::test
