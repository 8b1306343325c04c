// Memory that runs out inside an exported call, at each of the call's
// allocations in turn (those of the C library included, where the probe sees
// them), for that one allocation or from it on: the host gets Status 2 and
// ErrorCode -1, no buffer, nothing leaks or is kept, and the next call gives
// its normal result.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "allocation_probe.h"
#include "catalogue_calls.h"
#include "function_catalogue.h"
#include "host_guards.h"
#include "plugin_library.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

constexpr std::size_t kNoFailure = 0;

// How memory runs short: for one allocation, or from it on.
enum class Shortage { kOnce, kFromThereOn };
constexpr Shortage kShortages[] = {Shortage::kOnce, Shortage::kFromThereOn};

const char* Describe(Shortage shortage) {
  return shortage == Shortage::kOnce ? " failed" : " and every later one failed";
}

void FailAt(host::AllocationProbe& probe, std::size_t failAt, Shortage shortage) {
  if (shortage == Shortage::kOnce) {
    probe.FailAllocation(failAt);
  } else {
    probe.FailAllocationsFrom(failAt);
  }
}

// What one FunctionCall did under the probe.
struct ProbedCall {
  std::int32_t status = -100;
  std::int32_t error = -100;
  bool outputWritten = false;
  std::size_t allocations = 0;  // asked for during the call
  bool failed = false;          // the allocation chosen to fail was asked for
  std::ptrdiff_t kept = 0;      // blocks still allocated once the host released its buffer
};

// Calls FunctionCall with the `failAt`-th allocation of the call failing
// (kNoFailure: none), as a careful host does: its output variable set
// beforehand, a buffer handed out released at once.
ProbedCall CallFailingAt(host::AllocationProbe& probe, const host::PluginApi& api,
                         const CatalogueCall& call, std::size_t failAt,
                         Shortage shortage = Shortage::kOnce) {
  const std::size_t allocationsBefore = probe.allocations();
  const std::ptrdiff_t liveBefore = probe.live();
  host::OutputSlot output;
  ProbedCall probed;
  FailAt(probe, failAt, shortage);
  probed.status =
      api.functionCall(call.id.c_str(), call.input.c_str(), output.address(), &probed.error);
  probed.failed = probe.failed();
  probed.allocations = probe.allocations() - allocationsBefore;
  probe.FailAllocation(kNoFailure);
  probed.outputWritten = output.written();
  output.Release(api);
  probed.kept = probe.live() - liveBefore;
  return probed;
}

void ExpectResultOf(const ProbedCall& probed, const CallResult& expected) {
  EXPECT_EQ(probed.status, expected.status);
  EXPECT_EQ(probed.error, expected.error);
  EXPECT_EQ(probed.outputWritten, expected.output.has_value());
}

// The host's view of a call that ran out of memory. (No SCOPED_TRACE: its
// first use allocates for good, which the probe would take for a leak.)
void ExpectReportedFailure(const ProbedCall& probed, std::size_t failAt, Shortage shortage) {
  EXPECT_TRUE(probed.failed) << "allocation " << failAt << " is no longer asked for";
  EXPECT_EQ(probed.status, ZQW_STATUS_FAILURE) << "allocation " << failAt << Describe(shortage);
  EXPECT_EQ(probed.error, ZQW_ERROR_INTERNAL) << "allocation " << failAt << Describe(shortage);
  EXPECT_FALSE(probed.outputWritten) << "allocation " << failAt << Describe(shortage);
}

class AllocationFailure : public ::testing::TestWithParam<std::size_t> {
 protected:
  const CatalogueCall& call() const { return ConfiguredCalls()[GetParam()]; }

  static void ReportPoints(const CatalogueCall& call, const char* kind, std::size_t points) {
    std::cout << "[ figures  ] " << call.id << "(\"" << call.input.substr(0, 16)
              << (call.input.size() > 16 ? "...\"" : "\"") << ") " << kind << ": " << points
              << " allocation-failure points\n";
  }
};

// A module that has served the call before: its label and templates are
// already kept, so every block a call allocates must be released by its end.
TEST_P(AllocationFailure, EachAllocationOfARepeatedCallFailingInTurn) {
  const StagedPlugin plugin(kConfiguredIni);
  ASSERT_EQ(plugin.Call(call().id, call().input), call().expected);
  host::AllocationProbe probe;
  const ProbedCall normal = CallFailingAt(probe, plugin.api(), call(), kNoFailure);
  EXPECT_EQ(normal.kept, 0);
  ExpectResultOf(normal, call().expected);

  for (const Shortage shortage : kShortages) {
    for (std::size_t failAt = 1; failAt <= normal.allocations; ++failAt) {
      const ProbedCall probed = CallFailingAt(probe, plugin.api(), call(), failAt, shortage);
      ExpectReportedFailure(probed, failAt, shortage);
      EXPECT_EQ(probed.kept, 0) << "allocation " << failAt << Describe(shortage)
                                << ": blocks leaked";
      EXPECT_EQ(plugin.Call(call().id, call().input), call().expected)
          << "the call after allocation " << failAt << Describe(shortage);
    }
  }
  ReportPoints(call(), "repeated", normal.allocations);
}

// The first call of a freshly loaded module, which reads the INI file and
// keeps what it read. What it kept is released when the module is unloaded,
// so once the module is gone, nothing allocated since its loading may remain.
TEST_P(AllocationFailure, EachAllocationOfAFirstCallFailingInTurn) {
  std::size_t allocations = 0;
  {
    const StagedPlugin plugin(kConfiguredIni);
    host::AllocationProbe probe;
    const ProbedCall normal = CallFailingAt(probe, plugin.api(), call(), kNoFailure);
    ExpectResultOf(normal, call().expected);
    allocations = normal.allocations;
  }
  // The C library's loader keeps a few blocks for good on its first loads and
  // unloads; once a module has come and gone, it keeps none per module.
  { const StagedPlugin warmUp(kConfiguredIni); }

  for (const Shortage shortage : kShortages) {
    for (std::size_t failAt = 1; failAt <= allocations; ++failAt) {
      host::AllocationProbe probe;
      {
        const StagedPlugin plugin(kConfiguredIni);
        ExpectReportedFailure(CallFailingAt(probe, plugin.api(), call(), failAt, shortage), failAt,
                              shortage);
        EXPECT_EQ(plugin.Call(call().id, call().input), call().expected)
            << "the call after allocation " << failAt << Describe(shortage);
      }
      EXPECT_EQ(probe.live(), 0) << "allocation " << failAt << Describe(shortage)
                                 << ": blocks outlived the module";
    }
  }
  ReportPoints(call(), "first", allocations);
}

std::string RowName(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = std::to_string(info.param) + "_";
  for (const char c : ConfiguredCalls()[info.param].id) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, AllocationFailure,
                         ::testing::Range<std::size_t>(0, ConfiguredCalls().size()), RowName);

TEST(AllocationFailureOfTheList, EachAllocationOfGetFunctionIdListFailingInTurn) {
  const StagedPlugin plugin;
  const host::PluginApi& api = plugin.api();
  host::AllocationProbe probe;
  std::size_t allocations = 0;
  {
    char** list = nullptr;
    std::int32_t count = 0;
    api.getFunctionIdList(&list, &count);
    allocations = probe.allocations();
    api.freeArray(&list, count);
    EXPECT_EQ(probe.live(), 0);
  }

  for (std::size_t failAt = 1; failAt <= allocations; ++failAt) {
    char* untouchedEntry = nullptr;
    char** list = &untouchedEntry;
    std::int32_t count = -7;
    const std::ptrdiff_t liveBefore = probe.live();
    probe.FailAllocation(failAt);
    api.getFunctionIdList(&list, &count);
    EXPECT_TRUE(probe.failed()) << "allocation " << failAt << " is no longer asked for";
    probe.FailAllocation(kNoFailure);
    EXPECT_EQ(list, &untouchedEntry) << "allocation " << failAt << " failed: a list handed out";
    EXPECT_EQ(count, -7) << "allocation " << failAt << " failed: a count written";
    EXPECT_EQ(probe.live(), liveBefore) << "allocation " << failAt << " failed: blocks leaked";
    EXPECT_EQ(CheckIdentifierList(api), "") << "the list after allocation " << failAt << " failed";
  }
  std::cout << "[ figures  ] GetFunctionIDList: " << allocations << " allocation-failure points\n";
}

// The functions that give memory back, and the count, must work when no
// memory is left at all.
TEST(AllocationFailureOfTheList, ReleasingAndCountingAllocateNothing) {
  const StagedPlugin plugin;
  const host::PluginApi& api = plugin.api();
  char** list = nullptr;
  std::int32_t count = 0;
  api.getFunctionIdList(&list, &count);
  char* output = nullptr;
  std::int32_t error = 0;
  ASSERT_EQ(api.functionCall("API2_FORMAT1", "abc", &output, &error), ZQW_STATUS_OK);

  std::size_t allocations = 0;
  std::ptrdiff_t live = 0;
  std::int32_t functions = 0;
  {
    host::AllocationProbe probe;
    functions = api.getNbFunction();
    api.freeArray(&list, count);
    api.freeData(&output);
    allocations = probe.allocations();
    live = probe.live();
  }
  EXPECT_EQ(functions, static_cast<std::int32_t>(catalogue::kFunctions.size()));
  EXPECT_EQ(allocations, 0u);
  // The texts come from the C library's malloc, the list's array from
  // operator new[]: under a sanitizer the probe sees only the array.
  const std::ptrdiff_t released = host::AllocationProbe::SeesCLibraryAllocations() ? count + 2 : 1;
  EXPECT_EQ(live, -released) << "the list's entries and array, and the output buffer";
}

// The probe must see the C library's allocations where it says it does, or
// the tests above would miss every failure inside the C library.
TEST(AllocationProbeItself, SeesAndFailsTheCLibrarysAllocations) {
  if (!host::AllocationProbe::SeesCLibraryAllocations()) {
    GTEST_SKIP() << "under a sanitizer, whose allocator keeps malloc, only operator new is probed";
  }
  host::AllocationProbe probe;
  const char* const text = "C library";
  char* copy = strdup(text);
  EXPECT_EQ(probe.allocations(), 1u);
  std::free(copy);
  EXPECT_EQ(probe.live(), 0);
  probe.FailAllocation(1);
  copy = strdup(text);
  EXPECT_TRUE(probe.failed());
  EXPECT_EQ(copy, nullptr);
  std::free(copy);
}

// Memory that runs out while the module is loaded by a relative path, at each
// allocation of the load in turn: a module that loads all the same works out
// its folder at its first call from the loader's record of it, not from the
// folder the host is in by then.
TEST(AllocationFailureAtLoad, TheModuleStillReadsTheIniBesideIt) {
  namespace fs = std::filesystem;
  const host::TemporaryFolder temporary;
  const fs::path& root = temporary.path();
  host::StageLibraryCopy(root / "lib");
  host::WriteIniBeside(root / "lib", kConfiguredIni);
  fs::create_directories(root / "elsewhere");
  host::WriteIniBeside(root / "elsewhere", "[CONFIGURATION]\nDate.ErrorLabel=Elsewhere\n");
  const host::CurrentFolderGuard guard;
  const fs::path relative = fs::path("lib") / host::LibraryFileName();

  std::size_t loadAllocations = 0;
  {
    fs::current_path(root);
    host::AllocationProbe probe;
    { const host::PluginLibrary library(relative); }
    loadAllocations = probe.allocations();
  }
  std::size_t loadedDespiteFailure = 0;
  for (std::size_t failAt = 1; failAt <= loadAllocations; ++failAt) {
    fs::current_path(root);
    std::unique_ptr<host::PluginLibrary> library;
    {
      host::AllocationProbe probe;
      probe.FailAllocation(failAt);
      try {
        library = std::make_unique<host::PluginLibrary>(relative);
      } catch (const std::exception&) {
        // The loader itself ran out: no module to ask.
      }
      if (!probe.failed()) break;
    }
    if (library == nullptr) continue;
    ++loadedDespiteFailure;
    fs::current_path(root / "elsewhere");
    EXPECT_EQ(CallThrough(library->api(), "API_DATE_from_JJMMAA_BCD", "320312"),
              Ok("Date invalide"))
        << "allocation " << failAt << " of the load failed";
  }
  EXPECT_GT(loadedDespiteFailure, 0u) << "no failure inside the module's own loading was seen";
  std::cout << "[ figures  ] loading: " << loadAllocations << " allocation-failure points, "
            << loadedDespiteFailure << " of them survived by the loader\n";
}

}  // namespace
}  // namespace zqw::test
