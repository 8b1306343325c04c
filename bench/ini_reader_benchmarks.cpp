// The cost of a first read of a value: the INI reader fed a file held in
// memory in the blocks the Linux library reads, for files of ordinary lines
// and for files of one long line (blanks, Ctrl-Z padding, the key followed by
// blanks), each in ANSI and UTF-16. The counter time_per_MiB is the
// figure to compare: it stays the same for every size and every shape when
// the cost grows linearly with the file.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "config/ini_reader.h"

namespace zqw::bench {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::string_view kSection = "CONFIGURATION";
constexpr std::string_view kKey = "Date.ErrorLabel";

enum class Shape { kOrdinaryLines, kBlankLine, kCtrlZPadding, kKeyThenBlanks };
enum class Encoding { kAnsi, kUtf16 };

// A file of about `size` bytes of ASCII text, and the value the key gets in it.
struct IniText {
  std::string text;
  std::optional<std::string> value;
};

IniText MakeText(Shape shape, std::size_t size) {
  std::string text = "[CONFIGURATION]\r\n";
  switch (shape) {
    case Shape::kOrdinaryLines:
      for (int line = 0; text.size() < size; ++line) {
        text += "Key" + std::to_string(line) + "=the value of an ordinary line\r\n";
      }
      text += "Date.ErrorLabel=found\r\n";
      return {text, "found"};
    case Shape::kBlankLine:
    case Shape::kCtrlZPadding:
      text.append(size, shape == Shape::kBlankLine ? ' ' : '\x1A');
      text += "\r\nDate.ErrorLabel=found\r\n";
      return {text, "found"};
    case Shape::kKeyThenBlanks:
      // A key's bare name, which hides the key: the default.
      text += "Date.ErrorLabel";
      text.append(size, ' ');
      text += "\r\nDate.ErrorLabel=found\r\n";
      return {text, std::nullopt};
  }
  return {};
}

// The same ASCII text as the file's bytes in `encoding`, after its byte-order mark.
std::string Encode(const std::string& text, Encoding encoding) {
  switch (encoding) {
    case Encoding::kAnsi:
      return text;
    case Encoding::kUtf16: {
      std::string bytes = "\xFF\xFE";
      bytes.reserve(2 + 2 * text.size());
      for (const char c : text) {
        bytes += c;
        bytes += '\0';
      }
      return bytes;
    }
  }
  return {};
}

std::optional<std::string> ReadInBlocks(std::string_view file) {
  IniValueSearch search(kSection, kKey);
  for (std::size_t start = 0; start < file.size(); start += platform::kIniReadBlockSize) {
    if (search.Feed(file.substr(start, platform::kIniReadBlockSize))) break;
  }
  return search.Finish();
}

void FirstRead(benchmark::State& state, Shape shape, Encoding encoding) {
  const auto size = static_cast<std::size_t>(state.range(0)) * kMiB;
  const IniText made = MakeText(shape, size);
  const std::string file = Encode(made.text, encoding);
  if (ReadInBlocks(file) != made.value) {
    state.SkipWithError("the reader did not find the value the file gives");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadInBlocks(file));
  const auto mebibytes = static_cast<double>(file.size()) / static_cast<double>(kMiB);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.counters["time_per_MiB"] =
      benchmark::Counter(mebibytes * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RegisterAll() {
  const std::pair<const char*, Shape> shapes[] = {{"OrdinaryLines", Shape::kOrdinaryLines},
                                                  {"BlankLine", Shape::kBlankLine},
                                                  {"CtrlZPadding", Shape::kCtrlZPadding},
                                                  {"KeyThenBlanks", Shape::kKeyThenBlanks}};
  const std::pair<const char*, Encoding> encodings[] = {{"Ansi", Encoding::kAnsi},
                                                        {"Utf16", Encoding::kUtf16}};
  for (const auto& [shapeName, shape] : shapes) {
    for (const auto& [encodingName, encoding] : encodings) {
      const std::string name = std::string("IniFirstRead/") + shapeName + "/" + encodingName;
      benchmark::RegisterBenchmark(
          name.c_str(),
          [shape, encoding](benchmark::State& state) { FirstRead(state, shape, encoding); })
          ->Arg(1)
          ->Arg(16)
          ->Arg(64)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace zqw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zqw::bench::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
