// The plug-in measured as a host uses it: the built library staged in a folder
// of its own with the benchmark INI beside it, loaded at run time, and each
// FunctionCall followed by FreeData when it handed out a buffer, over the
// benchmark workload (workload.h), one benchmark per group.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "staged_library.h"
#include "workload.h"

namespace zqw::bench {
namespace {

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
