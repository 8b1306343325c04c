// A host that calls the plug-in while it exits, as real hosts do: threads
// still converting when main returns, a conversion in an exit handler
// registered before the plug-in was loaded, and one in the destructor of a
// static object of the host's own. Each call's result is printed with
// buffered stdio, so that a crash also shows as a lost last line.
//
// Usage: zqw_exit_host LIBRARY race|atexit|static

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "ZQWFormattingAPI.h"
#include "platform_loader.h"

namespace {

ZQWFunctionCallFn functionCall = nullptr;
ZQWFreeDataFn freeData = nullptr;

// The three templates and the date label, each needed by one conversion.
constexpr const char* kConversions[][2] = {
    {"API_TEMPS_ECOULE_7OCTETS", "00010000000002"},
    {"API_TEMPS_JJHHMMSS_4OCTETS", "0001E240"},
    {"API_MIN_SEC_2OCTETS", "0077"},
    {"API_DATE_from_JJMMAA_BCD", "320312"},
};

void PrintConversions(const char* when) {
  for (const auto& conversion : kConversions) {
    char* output = nullptr;
    std::int32_t error = 0;
    const std::int32_t status = functionCall(conversion[0], conversion[1], &output, &error);
    std::printf("%s %s: %d %d %s\n", when, conversion[0], status, error,
                status == 0 ? output : "-");
    if (status == 0) freeData(&output);
  }
}

void ConvertForEver() {
  for (std::size_t round = 0;; ++round) {
    const auto& conversion = kConversions[round % std::size(kConversions)];
    char* output = nullptr;
    std::int32_t error = 0;
    if (functionCall(conversion[0], conversion[1], &output, &error) == 0) freeData(&output);
  }
}

void ConvertAtExit() {
  PrintConversions("atexit");
}

struct LastWords {
  bool armed = false;
  ~LastWords() {
    if (armed) PrintConversions("static");
  }
};

// Built before main, so that its destructor is registered before the
// plug-in is loaded.
LastWords lastWords;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LIBRARY race|atexit|static\n", argv[0]);
    return 2;
  }
  const char* mode = argv[2];
  if (std::strcmp(mode, "atexit") == 0) std::atexit(ConvertAtExit);
  if (std::strcmp(mode, "static") == 0) lastWords.armed = true;
  // Never unloaded: the calls at exit need it, as a real host's would.
  void* library = nullptr;
  try {
    library = zqw::host::platform::OpenLibrary(argv[1]);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 2;
  }
  functionCall =
      reinterpret_cast<ZQWFunctionCallFn>(zqw::host::platform::FindExport(library, "FunctionCall"));
  freeData = reinterpret_cast<ZQWFreeDataFn>(zqw::host::platform::FindExport(library, "FreeData"));
  if (functionCall == nullptr || freeData == nullptr) return 2;
  PrintConversions("main");
  if (std::strcmp(mode, "race") == 0) {
    for (int thread = 0; thread < 4; ++thread) std::thread(ConvertForEver).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("main returns\n");
  return 0;
}
