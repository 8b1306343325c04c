// The host whose calls callgrind counts (scripts/instruction-counts.sh): it
// loads a plug-in as a host does, checks every call of the workload once, then
// makes a number of rounds of one group's calls, each FunctionCall followed by
// FreeData when it handed out a buffer. Only the plug-in's own instructions
// are counted, so the host's loop is not in the figures.
//
//   zqw_instruction_host --list                    each group and its calls per round, ALL last
//   zqw_instruction_host LIBRARY ROUNDS [GROUP]    ROUNDS rounds of GROUP (ALL by default)

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_library.h"
#include "workload.h"

namespace zqw::bench {
namespace {

// The calls of one group, in workload order; ALL takes every call.
std::vector<WorkloadCall> GroupCalls(std::string_view group) {
  std::vector<WorkloadCall> calls;
  for (const WorkloadCall& call : kWorkload) {
    if (group == kAllGroup || group == call.group) calls.push_back(call);
  }
  return calls;
}

// The groups in workload order, ALL last.
std::vector<std::string_view> GroupNames() {
  std::vector<std::string_view> names;
  for (const WorkloadCall& call : kWorkload) {
    if (names.empty() || names.back() != call.group) names.emplace_back(call.group);
  }
  names.emplace_back(kAllGroup);
  return names;
}

// How the call's result differs from the expected one, if it does; the output
// pointer must stay untouched unless a buffer is handed out.
std::optional<std::string> Mismatch(const host::PluginApi& api, const WorkloadCall& call) {
  char untouched = 0;
  char* output = &untouched;
  std::int32_t error = 12345;
  const std::int32_t status = api.functionCall(call.id, call.input, &output, &error);
  const bool handedOut = output != &untouched;
  const std::string text = handedOut && output != nullptr ? output : "(none)";
  if (status == ZQW_STATUS_OK && handedOut) api.freeData(&output);
  const Expected& expected = call.expected;
  const bool asExpected = status == expected.status && error == expected.error &&
                          handedOut == (expected.output != nullptr) &&
                          (!handedOut || text == expected.output);
  if (asExpected) return std::nullopt;
  return std::string(call.id) + "(" + call.input + "): status " + std::to_string(status) +
         ", error " + std::to_string(error) + ", output " + text;
}

// The measured unit, as a host makes it.
void CallAndRelease(const host::PluginApi& api, const WorkloadCall& call) {
  char* output = nullptr;
  std::int32_t error = 0;
  if (api.functionCall(call.id, call.input, &output, &error) == ZQW_STATUS_OK) {
    api.freeData(&output);
  }
}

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
  for (const std::string_view group : GroupNames()) {
    std::printf("%.*s %zu\n", static_cast<int>(group.size()), group.data(),
                GroupCalls(group).size());
  }
  return 0;
}

// Checks the whole workload, so that no figure is taken on a path other than
// the intended one, then makes the rounds.
int RunRounds(const char* library, long rounds, std::string_view group) {
  const std::vector<WorkloadCall> calls = GroupCalls(group);
  if (calls.empty()) {
    std::fprintf(stderr, "zqw_instruction_host: no group %.*s (see --list)\n",
                 static_cast<int>(group.size()), group.data());
    return 2;
  }
  const host::PluginLibrary plugin(library);
  const host::PluginApi& api = plugin.api();
  for (const WorkloadCall& call : kWorkload) {
    if (const auto mismatch = Mismatch(api, call)) {
      std::fprintf(stderr, "zqw_instruction_host: unexpected result: %s\n", mismatch->c_str());
      return 1;
    }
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
    return RunRounds(argv[1], *rounds, argc == 4 ? argv[3] : kAllGroup);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "zqw_instruction_host: %s\n", failure.what());
    return 1;
  }
}
