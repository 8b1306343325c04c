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

#include <charconv>
#include <cstdio>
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
      "       zqw_instruction_host LIBRARY ROUNDS [GROUP]\n",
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
int RunRounds(const std::filesystem::path& library, long rounds, std::string_view group) {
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
  for (long round = 0; round < rounds; ++round) {
    for (const WorkloadCall& call : calls) CallAndRelease(api, call);
  }
  return 0;
}

}  // namespace
}  // namespace zqw::bench

int main(int argc, char** argv) {
  using namespace zqw::bench;
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) return ListGroups();
  if (argc != 3 && argc != 4) return Usage();
  const std::optional<long> rounds = ParseRounds(argv[2]);
  if (!rounds) return Usage();
  try {
    return RunRounds(argv[1], *rounds, argc == 4 ? std::string_view(argv[3]) : kAllGroup);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "zqw_instruction_host: %s\n", failure.what());
    return 1;
  }
}
