// The plug-in while its host process exits: nothing a call uses is released
// before the process is gone, so calls made then give their normal answers,
// and the host's buffered output reaches its end. The host is
// exit_host_posix.cpp, run as a process of its own.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process_posix.h"
#include "support/staged_plugin.h"

extern char** environ;

namespace zqw::test {
namespace {

using namespace std::chrono_literals;

// The host's program, with the emulator that runs it where the tests run
// under one.
constexpr const char* kExitHostCommand[] = {ZQW_EXIT_HOST_COMMAND};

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

struct HostRun {
  ChildEnd end;
  std::string output;
};

// A started host, its standard output into a pipe.
struct StartedHost {
  pid_t pid = -1;
  int output = -1;
};

StartedHost StartHost(const StagedPlugin& plugin, const char* mode) {
  const std::string library = (plugin.directory() / host::LibraryFileName()).string();
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<const char*> arguments(std::begin(kExitHostCommand), std::end(kExitHostCommand));
  arguments.insert(arguments.end(), {library.c_str(), mode, nullptr});
  StartedHost started;
  if (posix_spawnp(&started.pid, arguments.front(), &actions, nullptr,
                   const_cast<char* const*>(arguments.data()), environ) != 0) {
    started.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  started.output = pipeEnds[0];
  return started;
}

// Reads the host's output to its end, then waits for the host.
HostRun FinishHost(const StartedHost& started) {
  HostRun run;
  char block[4096];
  for (;;) {
    const ssize_t count = ::read(started.output, block, sizeof block);
    if (count <= 0) break;
    run.output.append(block, static_cast<std::size_t>(count));
  }
  ::close(started.output);
  run.end = WaitForChild(started.pid, 20s);
  return run;
}

HostRun RunHost(const StagedPlugin& plugin, const char* mode) {
  return FinishHost(StartHost(plugin, mode));
}

// Four threads convert durations and dates while main returns: every run
// ends normally and its output is whole.
TEST(ProcessExit, WhileThreadsConvertLosesNothing) {
  const StagedPlugin plugin(kIni);
  constexpr int kRuns = 200;
  constexpr int kAtOnce = 8;
  int crashed = 0;
  for (int run = 0; run < kRuns; run += kAtOnce) {
    std::vector<StartedHost> hosts;
    for (int host = 0; host < kAtOnce; ++host) hosts.push_back(StartHost(plugin, "race"));
    for (const StartedHost& host : hosts) {
      const HostRun ended = FinishHost(host);
      if (!ended.end.Succeeded() || ended.output != Conversions("main") + "main returns\n") {
        ++crashed;
        ADD_FAILURE() << ended.end << ", output:\n" << ended.output;
      }
    }
  }
  EXPECT_EQ(crashed, 0) << "of " << kRuns << " runs";
}

// The host converts in an exit handler that it registered before loading
// the plug-in, and in the destructor of a static object of its own: both run
// after the plug-in's own exit handler, and get the usual answers.
TEST(ProcessExit, CallsFromTheHostsLastHandlersAreAnswered) {
  const StagedPlugin plugin(kIni);
  for (const char* mode : {"atexit", "static"}) {
    const HostRun run = RunHost(plugin, mode);
    EXPECT_TRUE(run.end.Succeeded()) << mode << ": " << run.end;
    EXPECT_EQ(run.output, Conversions("main") + "main returns\n" + Conversions(mode)) << mode;
  }
}

}  // namespace
}  // namespace zqw::test
