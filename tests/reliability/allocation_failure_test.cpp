// Memory that runs out inside an exported call, at each of the call's
// allocations in turn: the host gets Status 2 and ErrorCode -1, no buffer,
// nothing leaks, and the next call gives its normal result.

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "catalogue_calls.h"
#include "support/allocation_probe.h"
#include "support/staged_plugin.h"

namespace zqw::test {
namespace {

constexpr std::size_t kNoFailure = 0;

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
ProbedCall CallFailingAt(AllocationProbe& probe, const host::PluginApi& api,
                         const CatalogueCall& call, std::size_t failAt) {
  const std::size_t allocationsBefore = probe.allocations();
  const std::ptrdiff_t liveBefore = probe.live();
  char untouched = 0;
  char* output = &untouched;
  ProbedCall probed;
  probe.FailAllocation(failAt);
  probed.status = api.functionCall(call.id.c_str(), call.input.c_str(), &output, &probed.error);
  probed.failed = probe.failed();
  probed.allocations = probe.allocations() - allocationsBefore;
  probe.FailAllocation(kNoFailure);
  probed.outputWritten = output != &untouched;
  if (probed.outputWritten) api.freeData(&output);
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
void ExpectReportedFailure(const ProbedCall& probed, std::size_t failAt) {
  EXPECT_TRUE(probed.failed) << "allocation " << failAt << " is no longer asked for";
  EXPECT_EQ(probed.status, ZQW_STATUS_FAILURE) << "allocation " << failAt << " failed";
  EXPECT_EQ(probed.error, ZQW_ERROR_INTERNAL) << "allocation " << failAt << " failed";
  EXPECT_FALSE(probed.outputWritten) << "allocation " << failAt << " failed";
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
  AllocationProbe probe;
  const ProbedCall normal = CallFailingAt(probe, plugin.api(), call(), kNoFailure);
  EXPECT_EQ(normal.kept, 0);
  ExpectResultOf(normal, call().expected);

  for (std::size_t failAt = 1; failAt <= normal.allocations; ++failAt) {
    const ProbedCall probed = CallFailingAt(probe, plugin.api(), call(), failAt);
    ExpectReportedFailure(probed, failAt);
    EXPECT_EQ(probed.kept, 0) << "allocation " << failAt << " failed: blocks leaked";
    EXPECT_EQ(plugin.Call(call().id, call().input), call().expected)
        << "the call after allocation " << failAt << " failed";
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
    AllocationProbe probe;
    const ProbedCall normal = CallFailingAt(probe, plugin.api(), call(), kNoFailure);
    ExpectResultOf(normal, call().expected);
    allocations = normal.allocations;
  }

  for (std::size_t failAt = 1; failAt <= allocations; ++failAt) {
    AllocationProbe probe;
    {
      const StagedPlugin plugin(kConfiguredIni);
      ExpectReportedFailure(CallFailingAt(probe, plugin.api(), call(), failAt), failAt);
      EXPECT_EQ(plugin.Call(call().id, call().input), call().expected)
          << "the call after allocation " << failAt << " failed";
    }
    EXPECT_EQ(probe.live(), 0) << "allocation " << failAt << " failed: blocks outlived the module";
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
  AllocationProbe probe;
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
    AllocationProbe probe;
    functions = api.getNbFunction();
    api.freeArray(&list, count);
    api.freeData(&output);
    allocations = probe.allocations();
    live = probe.live();
  }
  EXPECT_EQ(functions, 12);
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(live, -(count + 1) - 1) << "the list's entries and array, and the output buffer";
}

}  // namespace
}  // namespace zqw::test
