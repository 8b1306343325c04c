// The plug-in measured as a host uses it: the built library staged in a folder
// of its own with the benchmark INI beside it, loaded at run time, and each
// FunctionCall followed by FreeData when it handed out a buffer, over the
// benchmark workload (workload.h), one benchmark per group, and one group on
// 1, 2 and 4 threads at once; then the two functions whose output grows with
// their input, at 1 KiB, 64 KiB and 1 MiB of input, beside the least work such
// a call must do, in the same process; and a refused input of 1 MiB.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // Per thread: a run on several threads shows one thread's figures.
  state.counters["allocs_per_call"] =
      benchmark::Counter(allocations / callCount, benchmark::Counter::kAvgThreads);
  state.counters["time_per_call"] =
      benchmark::Counter(callCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert |
                                        benchmark::Counter::kAvgThreads);
}

void RegisterWorkload(const host::PluginApi& api) {
  for (const std::string& group : GroupNames()) {
    benchmark::RegisterBenchmark(("FunctionCall/" + group).c_str(),
                                 [&api, calls = GroupCalls(group)](benchmark::State& state) {
                                   RunCalls(state, api, calls);
                                 });
  }
  // The same calls on several threads at once, in wall-clock time: what the
  // machine gives threads that only call the plug-in, the most a host
  // converting on N threads (zqwfmt -j, the Python package's workers) can
  // gain.
  benchmark::RegisterBenchmark("FunctionCall/API_XX_XX/threads",
                               [&api, calls = GroupCalls("API_XX_XX")](benchmark::State& state) {
                                 RunCalls(state, api, calls);
                               })
      ->ThreadRange(1, 4)
      ->UseRealTime();
}

// The input sizes of the calls whose cost grows with their input.
constexpr std::int64_t kInputSizes[] = {1 << 10, 64 << 10, 1 << 20};

// An input of `size` characters: for the quote any characters, for the
// injector code pairs that are all keys.
std::string LargeInput(std::string_view id, std::size_t size) {
  if (id == "API_CODE_INJECTEUR") {
    std::string input;
    input.reserve(size);
    while (input.size() < size) input += "1F";
    return input;
  }
  return std::string(size, 'x');
}

// One call with a large input, then FreeData, checked once first.
void RunLargeCall(benchmark::State& state, const host::PluginApi& api, const char* id,
                  std::int32_t expectedStatus) {
  const std::string input = LargeInput(id, static_cast<std::size_t>(state.range(0)));
  char* output = nullptr;
  std::int32_t error = 0;
  if (api.functionCall(id, input.c_str(), &output, &error) != expectedStatus) {
    state.SkipWithError("the call did not give its expected status");
    return;
  }
  if (expectedStatus == ZQW_STATUS_OK) api.freeData(&output);
  for (auto _ : state) {
    char* buffer = nullptr;
    if (api.functionCall(id, input.c_str(), &buffer, &error) == ZQW_STATUS_OK) {
      api.freeData(&buffer);
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The least a call with this input and output must do, measured in the same
// process: measure the input, take one block for the output and its NUL,
// write the output in one copy (between apostrophes for the quote), give the
// block back.
void RunLeastWork(benchmark::State& state, std::size_t inputPerOutput, bool quoted) {
  const std::string input = LargeInput("", static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const std::size_t length = std::strlen(input.c_str()) / inputPerOutput;
    const std::size_t quotes = quoted ? 2 : 0;
    auto* block = static_cast<char*>(std::malloc(length + quotes + 1));
    if (block == nullptr) {
      state.SkipWithError("out of memory");
      return;
    }
    std::memcpy(block + quotes / 2, input.data(), length);
    if (quoted) {
      block[0] = '\'';
      block[length + 1] = '\'';
    }
    block[length + quotes] = '\0';
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void RegisterLargeInputs(const host::PluginApi& api) {
  struct LargeCall {
    const char* name;
    const char* id;
    std::int32_t status;
    std::size_t inputPerOutput;  // input characters per output character; 0: none handed out
  };
  const LargeCall calls[] = {
      {"FunctionCall/API2_FORMAT1", "API2_FORMAT1", ZQW_STATUS_OK, 1},
      {"FunctionCall/API_CODE_INJECTEUR", "API_CODE_INJECTEUR", ZQW_STATUS_OK, 2},
      {"FunctionCall/API_XX_XX/refused", "API_XX_XX", ZQW_STATUS_FAILURE, 0},
  };
  for (const LargeCall& call : calls) {
    auto* benchmark = benchmark::RegisterBenchmark(
        call.name,
        [&api, call](benchmark::State& state) { RunLargeCall(state, api, call.id, call.status); });
    for (const std::int64_t size : kInputSizes) benchmark->Arg(size);
    if (call.inputPerOutput == 0) continue;
    auto* least =
        benchmark::RegisterBenchmark((std::string("LeastWork/") + call.id).c_str(),
                                     [perOutput = call.inputPerOutput](benchmark::State& state) {
                                       RunLeastWork(state, perOutput, perOutput == 1);
                                     });
    for (const std::int64_t size : kInputSizes) least->Arg(size);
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
    zqw::bench::RegisterLargeInputs(plugin.api());
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "zqw_bench: %s\n", failure.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
