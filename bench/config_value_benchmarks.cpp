// What a call costs while the INI file is what decides it: a date out of
// range with its label configured (read once, then kept) against one whose
// label is configured empty (looked for again while the file may change),
// both with the label's line at the end of an INI file of 1 MiB; and the
// first call of a module just loaded beside such a file, a duration call
// (which reads three templates, two of whose sections are missing) against
// a date call (one label, one pass over the file), beside files of 1 MiB
// and 64 MiB (the most of a file the module reads).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "plugin_call.h"
#include "staged_library.h"

namespace zqw::bench {
namespace {

constexpr std::size_t kIniSize = std::size_t{1} << 20;
// Near the most the module reads of a file (64 MiB), the lines after it in.
constexpr std::size_t kLargestIniSize = 64 * kIniSize - 4096;

// Comment lines up to `size` bytes, then the label's line.
std::string LargeIni(std::string_view label, std::size_t size = kIniSize) {
  std::string ini = "[CONFIGURATION]\n";
  const std::string comment = std::string(63, ';') + '\n';
  ini.reserve(size + 64);
  while (ini.size() + comment.size() <= size) ini += comment;
  return ini + "Date.ErrorLabel=" + std::string(label) + "\n";
}

// The same with only the last duration template after the comments.
std::string LargeIniOfOneTemplate(std::size_t size) {
  std::string ini = LargeIni("Date invalide", size);
  return ini + "[API_MIN_SEC_2OCTETS]\nLabel=$MINUTES$:$SECONDS$\n";
}

void CallOutOfRangeDates(benchmark::State& state, std::string_view label) {
  try {
    const host::StagedLibrary plugin(LargeIni(label));
    const host::PluginApi& api = plugin.api();
    const host::CapturedCall first = host::CaptureCall(api, "API_DATE_from_JJMMAA_BCD", "320312");
    if (first.result != host::Ok(std::string(label)) || !first.brokenRule.empty()) {
      state.SkipWithError("the date does not give the configured label");
      return;
    }
    for (auto _ : state) {
      char* output = nullptr;
      std::int32_t error = 0;
      benchmark::DoNotOptimize(
          api.functionCall("API_DATE_from_JJMMAA_BCD", "320312", &output, &error));
      api.freeData(&output);
    }
    state.SetItemsProcessed(state.iterations());
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
  }
}

void BM_LabelKept(benchmark::State& state) {
  CallOutOfRangeDates(state, "Date invalide");
}
BENCHMARK(BM_LabelKept);

void BM_LabelConfiguredEmpty(benchmark::State& state) {
  CallOutOfRangeDates(state, "");
}
BENCHMARK(BM_LabelConfiguredEmpty);

// Each iteration loads a fresh module (untimed) and times its first call.
void TimeFirstCalls(benchmark::State& state, const char* id, const char* input,
                    std::string_view expected) {
  try {
    const std::string ini = LargeIniOfOneTemplate(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
      state.PauseTiming();
      auto plugin = std::make_unique<host::StagedLibrary>(ini);
      const host::PluginApi& api = plugin->api();
      state.ResumeTiming();
      char* output = nullptr;
      std::int32_t error = 0;
      benchmark::DoNotOptimize(api.functionCall(id, input, &output, &error));
      state.PauseTiming();
      const bool right = output != nullptr && std::string_view(output) == expected;
      api.freeData(&output);
      plugin.reset();
      state.ResumeTiming();
      if (!right) {
        state.SkipWithError("the first call does not give the configured text");
        return;
      }
    }
    state.SetItemsProcessed(state.iterations());
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
  }
}

void BM_FirstDurationCall(benchmark::State& state) {
  TimeFirstCalls(state, "API_MIN_SEC_2OCTETS", "0077", "01:59");
}
BENCHMARK(BM_FirstDurationCall)->Arg(kIniSize)->Arg(kLargestIniSize)->Unit(benchmark::kMicrosecond);

void BM_FirstDateLabelCall(benchmark::State& state) {
  TimeFirstCalls(state, "API_DATE_from_JJMMAA_BCD", "320312", "Date invalide");
}
BENCHMARK(BM_FirstDateLabelCall)
    ->Arg(kIniSize)
    ->Arg(kLargestIniSize)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zqw::bench

BENCHMARK_MAIN();
