// The plug-in while its host process exits: nothing a call uses is released
// before the process is gone, so calls made then give their normal answers,
// and the host's buffered output reaches its end. The host is exit_host.cpp,
// run as a process of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_library.h"
#include "support/staged_plugin.h"
#include "support/started_program.h"

namespace zqw::test {
namespace {

using namespace std::chrono_literals;

// Each process start under wine or qemu takes a good part of a second.
#ifdef ZQW_UNDER_EMULATOR
constexpr int kRaceRuns = 24;
#else
constexpr int kRaceRuns = 200;
#endif

constexpr std::string_view kIni =
    "[API_TEMPS_ECOULE_7OCTETS]\nLabel=$YEARS$ $DAYS$ $HOURS$:$MINUTES$:$SECONDS$\n"
    "[API_TEMPS_JJHHMMSS_4OCTETS]\nLabel=$DAYS$ $HOURS$:$MINUTES$:$SECONDS$\n"
    "[API_MIN_SEC_2OCTETS]\nLabel=$MINUTES$:$SECONDS$\n"
    "[CONFIGURATION]\nDate.ErrorLabel=Date invalide\n";

// What the host prints for its conversions at `when`.
std::string Conversions(std::string_view when) {
  const std::string prefix(when);
  return prefix + " API_TEMPS_ECOULE_7OCTETS: 0 0 0 256 00:00:02\n" + prefix +
         " API_TEMPS_JJHHMMSS_4OCTETS: 0 0 1 10:17:36\n" + prefix +
         " API_MIN_SEC_2OCTETS: 0 0 01:59\n" + prefix +
         " API_DATE_from_JJMMAA_BCD: 0 0 Date invalide\n";
}

// The host, started with the plug-in of `plugin` in `mode`.
StartedProgram StartHost(const StagedPlugin& plugin, const char* mode) {
  // Through the emulator where one runs the tests and does not follow the
  // processes they start by itself (qemu-user; wine does).
  std::vector<std::string> command = {ZQW_EXIT_HOST_EMULATOR};
  command.push_back((host::ExecutableDirectory() / ZQW_EXIT_HOST_FILE).string());
  command.push_back((plugin.directory() / host::LibraryFileName()).string());
  command.emplace_back(mode);
  return StartedProgram(command);
}

// Waits for the host's end, its output's lines ended by LF as on Linux (the
// C library of Windows writes CR LF to a pipe).
ProgramEnd FinishHost(StartedProgram& host) {
  ProgramEnd end = host.Finish(20s);
  for (auto lineEnd = end.output.find("\r\n"); lineEnd != std::string::npos;
       lineEnd = end.output.find("\r\n", lineEnd)) {
    end.output.erase(lineEnd, 1);
  }
  return end;
}

// Four threads convert durations and dates while main returns: every run
// ends normally and its output is whole.
TEST(ProcessExit, WhileThreadsConvertLosesNothing) {
#ifdef _WIN32
  // Under wine (32-bit and 64-bit) some runs never end, their output whole:
  // the process's teardown waits on a heap lock that a converting thread held
  // when the process ended it. It stays so with a DLL entry point that skips
  // the DLL run-time's own teardown at exit, so the wait is in the process's
  // other modules, not the plug-in's; Windows itself ends a process whose
  // teardown waits on an ended thread's lock.
  GTEST_SKIP() << "under wine, a process ended while a thread holds the heap lock can hang in "
                  "its own teardown, whatever the DLL does";
#endif
  const StagedPlugin plugin(kIni);
  constexpr int kAtOnce = 8;
  int crashed = 0;
  for (int run = 0; run < kRaceRuns; run += kAtOnce) {
    std::vector<StartedProgram> hosts;
    for (int host = 0; host < kAtOnce; ++host) hosts.push_back(StartHost(plugin, "race"));
    for (StartedProgram& host : hosts) {
      const ProgramEnd ended = FinishHost(host);
      if (!ended.succeeded || ended.output != Conversions("main") + "main returns\n") {
        ++crashed;
        ADD_FAILURE() << ended.how << ", output:\n" << ended.output;
      }
    }
  }
  EXPECT_EQ(crashed, 0) << "of " << kRaceRuns << " runs";
}

// The host converts in an exit handler that it registered before loading
// the plug-in, and in the destructor of a static object of its own: both run
// after the plug-in's own exit handler, and get the usual answers.
TEST(ProcessExit, CallsFromTheHostsLastHandlersAreAnswered) {
  const StagedPlugin plugin(kIni);
  for (const char* mode : {"atexit", "static"}) {
    StartedProgram host = StartHost(plugin, mode);
    const ProgramEnd run = FinishHost(host);
    EXPECT_TRUE(run.succeeded) << mode << ": " << run.how;
    EXPECT_EQ(run.output, Conversions("main") + "main returns\n" + Conversions(mode)) << mode;
  }
}

}  // namespace
}  // namespace zqw::test
