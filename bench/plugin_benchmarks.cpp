// The plug-in measured as a host uses it: the built library staged in a folder
// of its own with the benchmark INI beside it, loaded at run time, and each
// FunctionCall followed by FreeData when it handed out a buffer. The workload
// is one well-formed input per function, one wrong-length input per function
// that has a length rule, and one identifier that is not registered.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_probe.h"
#include "plugin_call.h"
#include "plugin_library.h"
#include "staged_library.h"

namespace zqw::bench {
namespace {

// The templates every duration call fills, so that the figures measure real
// placeholder replacement rather than the default label.
constexpr std::string_view kBenchmarkIni =
    "[API_TEMPS_ECOULE_7OCTETS]\n"
    "Label=$YEARS$ y $DAYS$ d $HOURS$:$MINUTES$:$SECONDS$\n"
    "\n"
    "[API_TEMPS_JJHHMMSS_4OCTETS]\n"
    "Label=$DAYS$ d $HOURS$:$MINUTES$:$SECONDS$\n"
    "\n"
    "[API_MIN_SEC_2OCTETS]\n"
    "Label=$MINUTES$:$SECONDS$\n";

struct WorkloadCall {
  const char* group;
  const char* id;
  const char* input;
  host::CallResult expected;
};

constexpr const char* kRefused = "REFUSED";
constexpr const char* kUnknown = "UNKNOWN";
constexpr const char* kAll = "ALL";

const std::vector<WorkloadCall>& Workload() {
  using host::Ok;
  using host::Refused;
  static const std::vector<WorkloadCall> workload{
      {"API2_FORMAT1", "API2_FORMAT1", "0C0B0F", Ok("'0C0B0F'")},
      {"API_XX_XX", "API_XX_XX", "0A0B", Ok("10.11")},
      {"API_DATE_from_JJMMAA_UNM", "API_DATE_from_JJMMAA_UNM", "0C0B0F", Ok("12 / 11 / 2015")},
      {"API_DATE_from_JJMMAA_BCD", "API_DATE_from_JJMMAA_BCD", "050312", Ok("05 / 03 / 2012")},
      {"API_DATE_from_AAMMJJ_BCD", "API_DATE_from_AAMMJJ_BCD", "120305", Ok("05 / 03 / 2012")},
      {"API_DATE_from_AAAAMMJJ_BCD", "API_DATE_from_AAAAMMJJ_BCD", "20120305",
       Ok("05 / 03 / 2012")},
      {"API_DATE_from_AAJJJJJJ_ASCII", "API_DATE_from_AAJJJJJJ_ASCII", "32303435",
       Ok("14 / 02 / 2012")},
      {"API_CD_XXXX", "API_CD_XXXX", "01020304", Ok("CD 1234")},
      {"API_TEMPS_ECOULE_7OCTETS", "API_TEMPS_ECOULE_7OCTETS", "01000A0001E240",
       Ok("1 y 10 d 34:17:36")},
      {"API_TEMPS_JJHHMMSS_4OCTETS", "API_TEMPS_JJHHMMSS_4OCTETS", "0001E240", Ok("1 d 10:17:36")},
      {"API_MIN_SEC_2OCTETS", "API_MIN_SEC_2OCTETS", "0E10", Ok("60:00")},
      {"API_CODE_INJECTEUR", "API_CODE_INJECTEUR", "0102030A1F", Ok("123AZ")},

      {kRefused, "API_XX_XX", "0A0", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_JJMMAA_UNM", "0C0B0", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_JJMMAA_BCD", "05031", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_AAMMJJ_BCD", "12030", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_AAAAMMJJ_BCD", "2012030", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_AAJJJJJJ_ASCII", "3230343", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_CD_XXXX", "0102030", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_TEMPS_ECOULE_7OCTETS", "01000A0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_TEMPS_JJHHMMSS_4OCTETS", "0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_MIN_SEC_2OCTETS", "03C", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_CODE_INJECTEUR", "001", Refused(ZQW_ERROR_BAD_LENGTH)},

      {kUnknown, "API_DATE_from_JJMMAA_HEX", "0C0B0F", host::Unknown()},
  };
  return workload;
}

// The calls of one benchmark, in workload order; ALL takes every call.
std::vector<WorkloadCall> GroupCalls(std::string_view group) {
  std::vector<WorkloadCall> calls;
  for (const WorkloadCall& call : Workload()) {
    if (group == kAll || group == call.group) calls.push_back(call);
  }
  return calls;
}

// The groups in workload order, ALL last.
std::vector<std::string> GroupNames() {
  std::vector<std::string> names;
  for (const WorkloadCall& call : Workload()) {
    if (names.empty() || names.back() != call.group) names.emplace_back(call.group);
  }
  names.emplace_back(kAll);
  return names;
}

// A description of the first call whose result differs from the expected one,
// so that no figure is taken on a path other than the intended one.
std::optional<std::string> FirstMismatch(const host::PluginApi& api,
                                         std::span<const WorkloadCall> calls) {
  for (const WorkloadCall& call : calls) {
    const host::CapturedCall captured = host::CaptureCall(api, call.id, call.input);
    const host::CallResult& result = captured.result;
    if (result == call.expected && captured.brokenRule.empty()) continue;
    std::string message =
        std::string(call.id) + "(" + call.input + "): status " + std::to_string(result.status) +
        ", error " + std::to_string(result.error) + ", output " + result.output.value_or("(none)");
    if (!captured.brokenRule.empty()) message += ", " + captured.brokenRule;
    return message;
  }
  return std::nullopt;
}

// The measured unit, as a host makes it.
void CallAndRelease(const host::PluginApi& api, const WorkloadCall& call) {
  char* output = nullptr;
  std::int32_t error = 0;
  if (api.functionCall(call.id, call.input, &output, &error) == ZQW_STATUS_OK) {
    api.freeData(&output);
  }
}

void RunCalls(benchmark::State& state, const host::PluginApi& api,
              const std::vector<WorkloadCall>& calls) {
  if (const auto mismatch = FirstMismatch(api, calls)) {
    state.SkipWithError(mismatch->c_str());
    return;
  }
  const host::AllocationProbe probe;  // counts the plug-in's allocations on this thread
  for (auto _ : state) {
    for (const WorkloadCall& call : calls) CallAndRelease(api, call);
  }
  const auto allocations = static_cast<double>(probe.allocations());
  const auto callCount =
      static_cast<double>(state.iterations()) * static_cast<double>(calls.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(calls.size()));
  state.counters["allocs_per_call"] = allocations / callCount;
  state.counters["time_per_call"] =
      benchmark::Counter(callCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RegisterWorkload(const host::PluginApi& api) {
  for (const std::string& group : GroupNames()) {
    benchmark::RegisterBenchmark(("FunctionCall/" + group).c_str(),
                                 [&api, calls = GroupCalls(group)](benchmark::State& state) {
                                   RunCalls(state, api, calls);
                                 });
  }
}

}  // namespace
}  // namespace zqw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    const zqw::host::StagedLibrary plugin(zqw::bench::kBenchmarkIni);
    zqw::bench::RegisterWorkload(plugin.api());
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "zqw_bench: %s\n", failure.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
