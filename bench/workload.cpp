/*
 * Builds one fixed list of plug-in calls from the function catalogue, each stored with the result
 * it must give, and serves it whole or by group. GroupCalls and GroupNames both walk that shared
 * list, while FirstMismatch replays given calls through the plug-in and stops at the first
 * deviation. The build order matters, because GroupNames relies on the calls of a group being
 * adjacent.
 */
#include "workload.h"

#include "function_catalogue.h"

namespace zqw::bench {
namespace {

constexpr const char* kRefused = "REFUSED";
constexpr const char* kUnknown = "UNKNOWN";

}  // namespace

// The table's converted input of every function, each a group of its own,
// then its refused inputs.
const std::vector<WorkloadCall>& Workload() {
  // Built once, on first use. The entries keep raw pointers into the catalogue's texts, which must
  // therefore be NUL-terminated and outlive this list.
  static const std::vector<WorkloadCall> workload = [] {
    std::vector<WorkloadCall> calls;
    for (const catalogue::Function& function : catalogue::kFunctions) {
      calls.push_back({function.id.data(), function.id.data(), function.converted.data(),
                       host::Ok(std::string(function.output))});
    }
    for (const catalogue::Function& function : catalogue::kFunctions) {
      if (!function.refused) continue;
      calls.push_back({kRefused, function.id.data(), function.refused->data(),
                       host::Refused(function.refusedError)});
    }
    calls.push_back({kUnknown, "API_DATE_from_JJMMAA_HEX", "0C0B0F", host::Unknown()});
    return calls;
  }();
  return workload;
}

std::vector<WorkloadCall> GroupCalls(std::string_view group) {
  std::vector<WorkloadCall> calls;
  for (const WorkloadCall& call : Workload()) {
    // Compares text, not pointers; a name that matches no group gives an empty vector.
    if (group == kAllGroup || group == call.group) calls.push_back(call);
  }
  return calls;
}

std::vector<std::string> GroupNames() {
  std::vector<std::string> names;
  for (const WorkloadCall& call : Workload()) {
    // Checking only the last name suffices for adjacent groups: A, B, REFUSED, REFUSED, UNKNOWN
    // yields A, B, REFUSED, UNKNOWN, then ALL.
    if (names.empty() || names.back() != call.group) names.emplace_back(call.group);
  }
  names.emplace_back(kAllGroup);
  return names;
}

std::optional<std::string> FirstMismatch(const host::PluginApi& api,
                                         std::span<const WorkloadCall> calls) {
  for (const WorkloadCall& call : calls) {
    const host::CapturedCall captured = host::CaptureCall(api, call.id, call.input);
    const host::CallResult& result = captured.result;
    // A matching result still fails if the capture reports a broken rule.
    if (result == call.expected && captured.brokenRule.empty()) continue;
    std::string message =
        std::string(call.id) + "(" + call.input + "): status " + std::to_string(result.status) +
        ", error " + std::to_string(result.error) + ", output " + result.output.value_or("(none)");
    if (!captured.brokenRule.empty()) message += ", " + captured.brokenRule;
    return message;
  }
  return std::nullopt;
}

}  // namespace zqw::bench
