// The host whose calls callgrind counts (scripts/instruction-counts.sh): it
// stages a copy of a plug-in in a folder of its own with the benchmark INI
// beside it, loads it as a host does, checks every call of the workload once,
// then makes a number of rounds of one group's calls, each FunctionCall
// followed by FreeData when it handed out a buffer. Only the plug-in's own
// instructions are counted, so the host's loop and the staging are not in the
// figures.
//
//   zqw_instruction_host --list                    each group and its calls per round, ALL last
//   zqw_instruction_host LIBRARY ROUNDS [GROUP]    ROUNDS rounds of GROUP (ALL by default)
//   zqw_instruction_host --time LIBRARY ROUNDS [GROUP]
//                                                  the same, printing the wall-clock time per
//                                                  call of the rounds: how the DLL is timed under
//                                                  wine, where Google Benchmark is not built
//   zqw_instruction_host --time-heap ROUNDS        the wall-clock time of a malloc and free of a
//                                                  short output's block in this process: the
//                                                  share of the C run-time's heap in a call

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_library.h"
#include "staged_library.h"
#include "workload.h"

namespace zqw::bench {
namespace {

std::optional<long> ParseRounds(std::string_view text) {
  long rounds = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), rounds);
  if (failure != std::errc() || end != text.data() + text.size() || rounds <= 0) {
    return std::nullopt;
  }
  return rounds;
}

int Usage() {
  std::fputs(
      "usage: zqw_instruction_host --list\n"
      "       zqw_instruction_host [--time] LIBRARY ROUNDS [GROUP]\n"
      "       zqw_instruction_host --time-heap ROUNDS\n",
      stderr);
  return 2;
}

int ListGroups() {
  for (const std::string& group : GroupNames()) {
    std::printf("%s %zu\n", group.c_str(), GroupCalls(group).size());
  }
  return 0;
}

// Checks the whole workload, so that no figure is taken on a path other than
// the intended one, then makes the rounds. The copy bears the plug-in's usual
// file name, so that the INI beside it is the one it reads, whatever the
// measured file is called.
int RunRounds(const std::filesystem::path& library, long rounds, std::string_view group,
              bool timed) {
  const std::vector<WorkloadCall> calls = GroupCalls(group);
  if (calls.empty()) {
    std::fprintf(stderr, "zqw_instruction_host: no group %.*s (see --list)\n",
                 static_cast<int>(group.size()), group.data());
    return 2;
  }
  const host::TemporaryFolder folder;
  const std::filesystem::path copy =
      host::StageLibraryCopy(folder.path(), host::LibraryFileName(), library);
  host::WriteIniBeside(folder.path(), kBenchmarkIni);
  const host::PluginLibrary plugin(copy);
  const host::PluginApi& api = plugin.api();
  if (const auto mismatch = FirstMismatch(api, Workload())) {
    std::fprintf(stderr, "zqw_instruction_host: unexpected result: %s\n", mismatch->c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (long round = 0; round < rounds; ++round) {
    for (const WorkloadCall& call : calls) CallAndRelease(api, call);
  }
  if (timed) {
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf(
        "nanoseconds_per_call %.*s=%.1f\n", static_cast<int>(group.size()), group.data(),
        elapsed.count() / (static_cast<double>(rounds) * static_cast<double>(calls.size())));
  }
  return 0;
}

// The block of a short output (a date and its NUL), taken and given back as
// the plug-in does for every call that succeeds.
int TimeHeap(long rounds) {
  constexpr std::size_t kShortOutputBlock = 15;
  const auto start = std::chrono::steady_clock::now();
  for (long round = 0; round < rounds; ++round) {
    void* volatile block = std::malloc(kShortOutputBlock);
    if (block == nullptr) return 1;
    std::free(block);
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("nanoseconds_per_malloc_free=%.1f\n", elapsed.count() / static_cast<double>(rounds));
  return 0;
}

}  // namespace
}  // namespace zqw::bench

int main(int argc, char** argv) {
  using namespace zqw::bench;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) return ListGroups();
  if (argc == 3 && std::strcmp(argv[1], "--time-heap") == 0) {
    const std::optional<long> rounds = ParseRounds(argv[2]);
    return rounds ? TimeHeap(*rounds) : Usage();
  }
  const bool timed = argc > 1 && std::strcmp(argv[1], "--time") == 0;
  char** const arguments = argv + (timed ? 2 : 1);
  const int count = argc - (timed ? 2 : 1);
  if (count != 2 && count != 3) return Usage();
  const std::optional<long> rounds = ParseRounds(arguments[1]);
  if (!rounds) return Usage();
  try {
    return RunRounds(arguments[0], *rounds, count == 3 ? std::string_view(arguments[2]) : kAllGroup,
                     timed);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "zqw_instruction_host: %s\n", failure.what());
    return 1;
  }
}
