// Many threads calling one freshly loaded plug-in at once, their first calls
// included: the labels and templates that the module reads on first use are
// filled while other threads already want them. Built for every platform, so
// that the same test runs against the DLL under wine.

#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_calls.h"
#include "support/run_together.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

constexpr std::size_t kThreads = 16;
// Every round loads the module anew, so that every round races on the first
// fill of the label and the templates.
constexpr std::size_t kRounds = 50;
constexpr std::size_t kCallsPerThread = 400;
// Every this many calls a thread also fetches and releases the identifier list.
constexpr std::size_t kListEvery = 50;

// What one thread saw: the calls it made and the first result that was wrong.
struct ThreadReport {
  std::size_t calls = 0;
  std::size_t wrong = 0;
  std::string firstWrong;

  void Note(const std::string& what) {
    if (wrong++ == 0) firstWrong = what;
  }
};

void RunCalls(const StagedPlugin& plugin, std::size_t thread, ThreadReport& report) {
  const auto calls = ConfiguredCalls();
  for (std::size_t i = 0; i < kCallsPerThread; ++i) {
    // Neighbouring threads start at neighbouring rows: their first calls
    // are date, duration and code calls mixed.
    const CatalogueCall& call = calls[(thread + i) % calls.size()];
    const CallResult result = plugin.Call(call.id, call.input);
    ++report.calls;
    if (result != call.expected) {
      std::ostringstream what;
      what << call.id << "(\"" << call.input << "\") gave " << result << ", not " << call.expected;
      report.Note(what.str());
    }
    if (i % kListEvery == kListEvery - 1) {
      if (const std::string wrong = CheckIdentifierList(plugin.api()); !wrong.empty()) {
        report.Note(wrong);
      }
    }
  }
}

TEST(ConcurrentCalls, ThreadsStartingTogetherOnAFreshModuleAllGetTheirResults) {
  std::size_t calls = 0;
  for (std::size_t round = 0; round < kRounds; ++round) {
    const StagedPlugin plugin(kConfiguredIni);
    std::vector<ThreadReport> reports(kThreads);
    RunTogether(kThreads, [&](std::size_t t) { RunCalls(plugin, t, reports[t]); });

    for (std::size_t t = 0; t < kThreads; ++t) {
      EXPECT_EQ(reports[t].wrong, 0u)
          << "round " << round << ", thread " << t << ": " << reports[t].firstWrong;
      calls += reports[t].calls;
    }
  }
  std::cout << "[ figures  ] " << kRounds << " fresh loads x " << kThreads << " threads x "
            << kCallsPerThread << " calls = " << calls << " calls checked\n";
}

}  // namespace
}  // namespace zqw::test
