#pragma once

// The workload on which the plug-in is measured, shared by the benchmark
// suite and the host of the instruction counts so that both measure the same
// calls: from tests/catalogue/functions.tsv, the converted input of every
// function (a group of its own each) and every refused input; and one
// identifier that is not registered. The benchmark INI lies beside the
// library so that the duration functions fill real templates.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_call.h"
#include "plugin_library.h"

namespace zqw::bench {

// The templates every duration call of the workload fills.
inline constexpr std::string_view kBenchmarkIni =
    "[API_TEMPS_ECOULE_7OCTETS]\n"
    "Label=$YEARS$ y $DAYS$ d $HOURS$:$MINUTES$:$SECONDS$\n"
    "\n"
    "[API_TEMPS_JJHHMMSS_4OCTETS]\n"
    "Label=$DAYS$ d $HOURS$:$MINUTES$:$SECONDS$\n"
    "\n"
    "[API_MIN_SEC_2OCTETS]\n"
    "Label=$MINUTES$:$SECONDS$\n";

inline constexpr std::string_view kAllGroup = "ALL";

struct WorkloadCall {
  const char* group;
  const char* id;
  const char* input;
  host::CallResult expected;
};

// One round of the workload; the calls of a group stand together.
const std::vector<WorkloadCall>& Workload();

// The calls of one group, in workload order; ALL takes every call.
std::vector<WorkloadCall> GroupCalls(std::string_view group);

// The groups in workload order, ALL last.
std::vector<std::string> GroupNames();

// A description of the first call whose result differs from the expected one
// or that broke a rule every call must keep, so that no figure is taken on a
// path other than the intended one.
std::optional<std::string> FirstMismatch(const host::PluginApi& api,
                                         std::span<const WorkloadCall> calls);

// The measured unit, as a host makes it: FunctionCall, then FreeData when it
// handed out a buffer.
inline void CallAndRelease(const host::PluginApi& api, const WorkloadCall& call) {
  char* output = nullptr;
  std::int32_t error = 0;
  if (api.functionCall(call.id, call.input, &output, &error) == ZQW_STATUS_OK) {
    api.freeData(&output);
  }
}

}  // namespace zqw::bench
