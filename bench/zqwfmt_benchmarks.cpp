// zqwfmt converting a long log, measured in values per second: the built tool's
// own code (reading lines, calling the plug-in beside the benchmark, writing the
// outputs) over a log held in memory, so that no disk or terminal is measured.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "zqwfmt.h"

namespace zqw::bench {
namespace {

constexpr int kValues = 2'000'000;

// A standard output or error that keeps nothing, as a fast disk would take it.
class DiscardingBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// kValues values of `digits` hexadecimal digits, one per line, as a logger
// writes them.
std::string HexadecimalLog(int digits) {
  std::string log;
  log.reserve(static_cast<std::size_t>(kValues) * static_cast<std::size_t>(digits + 1));
  const unsigned mask = (1u << (4 * digits)) - 1;
  char value[8];
  for (int i = 0; i < kValues; ++i) {
    std::snprintf(value, sizeof value, "%0*X\n", digits, static_cast<unsigned>(i) & mask);
    log += value;
  }
  return log;
}

// Two-byte values, which API_XX_XX converts.
std::string TwoByteLog() {
  return HexadecimalLog(4);
}

// A good value, then values one digit short, which the plug-in refuses: the
// first value keeps the run from stopping as it does on a wrong function.
std::string RefusedLog() {
  return "0A0B\n" + HexadecimalLog(3).substr(4);
}

// The same values as the second column of a CSV log.
std::string TwoByteCsv() {
  std::string log;
  log.reserve(kValues * 16);
  char line[32];
  for (int i = 0; i < kValues; ++i) {
    std::snprintf(line, sizeof line, "%d,%04X,ok\n", i, i & 0xFFFF);
    log += line;
  }
  return log;
}

void RunOverLog(benchmark::State& state, const std::string& log,
                const std::vector<std::string_view>& args,
                int expectedStatus = zqwfmt::kAllConverted) {
  DiscardingBuffer discarded;
  std::ostream out(&discarded);
  std::ostream err(&discarded);
  for (auto _ : state) {
    std::istringstream in(log);
    const int status = zqwfmt::RunZqwfmt(args, in, out, err);
    if (status != expectedStatus) {
      state.SkipWithError(("zqwfmt exited with " + std::to_string(status)).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_ZqwfmtStandardInput(benchmark::State& state) {
  static const std::string log = TwoByteLog();
  RunOverLog(state, log, {"API_XX_XX", "-"});
}
BENCHMARK(BM_ZqwfmtStandardInput)->Unit(benchmark::kMillisecond);

// Every value refused but the first, each with its message: the cost of the
// messages beside that of the outputs.
void BM_ZqwfmtStandardInputRefused(benchmark::State& state) {
  static const std::string log = RefusedLog();
  RunOverLog(state, log, {"--max-errors", "0", "API_XX_XX", "-"}, zqwfmt::kSomeRefused);
}
BENCHMARK(BM_ZqwfmtStandardInputRefused)->Unit(benchmark::kMillisecond);

// The same with the messages held back after the first hundred, as by default.
void BM_ZqwfmtStandardInputRefusedQuietly(benchmark::State& state) {
  static const std::string log = RefusedLog();
  RunOverLog(state, log, {"API_XX_XX", "-"}, zqwfmt::kSomeRefused);
}
BENCHMARK(BM_ZqwfmtStandardInputRefusedQuietly)->Unit(benchmark::kMillisecond);

void BM_ZqwfmtCsvColumn(benchmark::State& state) {
  static const std::string log = TwoByteCsv();
  RunOverLog(state, log, {"--column", "2", "API_XX_XX", "-"});
}
BENCHMARK(BM_ZqwfmtCsvColumn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zqw::bench

BENCHMARK_MAIN();
