// What a call costs while the INI file is what decides it: a date out of
// range with its label configured (read once, then kept) against one whose
// label is configured empty (looked for again while the file may change),
// both with the label's line at the end of an INI file of 1 MiB.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "plugin_call.h"
#include "staged_library.h"

namespace zqw::bench {
namespace {

constexpr std::size_t kIniSize = std::size_t{1} << 20;

// Comment lines up to 1 MiB, then the label's line.
std::string LargeIni(std::string_view label) {
  std::string ini = "[CONFIGURATION]\n";
  const std::string comment = std::string(63, ';') + '\n';
  while (ini.size() + comment.size() <= kIniSize) ini += comment;
  return ini + "Date.ErrorLabel=" + std::string(label) + "\n";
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

}  // namespace
}  // namespace zqw::bench

BENCHMARK_MAIN();
