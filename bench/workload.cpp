/*
 * Holds one fixed table of plug-in calls with their expected results, and selects from it and
 * checks it. The group names and the calls of a group are both derived from that table, so a name
 * from the first fetches its rows through the second. The check replays a span of calls against a
 * loaded plug-in and stops at the first deviation.
 */
#include "workload.h"

namespace zqw::bench {
namespace {

// Shared by calls to many functions, whereas a well-formed call uses its own identifier as its
// group.
constexpr const char* kRefused = "REFUSED";
constexpr const char* kUnknown = "UNKNOWN";

}  // namespace

// The table is built on the first call and lives until exit, so the reference stays valid.
const std::vector<WorkloadCall>& Workload() {
  using host::Ok;
  using host::Refused;
  // The duration rows pin the carry rules: 0001E240 is 123456 seconds, expected as 1 d 10:17:36
  // where the template's days come from the seconds, but as 34:17:36 where the input has its own
  // day field (000A).
  static const std::vector<WorkloadCall> workload{
      {"API2_FORMAT1", "API2_FORMAT1", "0C0B0F", Ok("'0C0B0F'")},
      {"API_XX_XX", "API_XX_XX", "0A0B", Ok("10.11")},
      {"API_DATE_from_JJMMAA_UNM", "API_DATE_from_JJMMAA_UNM", "0C0B0F", Ok("12 / 11 / 2015")},
      {"API_DATE_from_JJMMAA_BCD", "API_DATE_from_JJMMAA_BCD", "050312", Ok("05 / 03 / 2012")},
      {"API_DATE_from_AAMMJJ_BCD", "API_DATE_from_AAMMJJ_BCD", "120305", Ok("05 / 03 / 2012")},
      {"API_DATE_from_AAAAMMJJ_BCD", "API_DATE_from_AAAAMMJJ_BCD", "20120305",
       Ok("05 / 03 / 2012")},
      {"API_DATE_from_AAJJJJJJ_ASCII", "API_DATE_from_AAJJJJJJ_ASCII", "32303435",
       Ok("14 / 02 / 2012")},
      {"API_CD_XXXX", "API_CD_XXXX", "01020304", Ok("CD 1234")},
      {"API_TEMPS_ECOULE_7OCTETS", "API_TEMPS_ECOULE_7OCTETS", "01000A0001E240",
       Ok("1 y 10 d 34:17:36")},
      {"API_TEMPS_JJHHMMSS_4OCTETS", "API_TEMPS_JJHHMMSS_4OCTETS", "0001E240", Ok("1 d 10:17:36")},
      {"API_MIN_SEC_2OCTETS", "API_MIN_SEC_2OCTETS", "0E10", Ok("60:00")},
      {"API_CODE_INJECTEUR", "API_CODE_INJECTEUR", "0102030A1F", Ok("123AZ")},

      {kRefused, "API_XX_XX", "0A0", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_JJMMAA_UNM", "0C0B0", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_JJMMAA_BCD", "05031", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_AAMMJJ_BCD", "12030", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_AAAAMMJJ_BCD", "2012030", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_DATE_from_AAJJJJJJ_ASCII", "3230343", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_CD_XXXX", "0102030", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_TEMPS_ECOULE_7OCTETS", "01000A0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_TEMPS_JJHHMMSS_4OCTETS", "0001E24", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_MIN_SEC_2OCTETS", "03C", Refused(ZQW_ERROR_BAD_LENGTH)},
      {kRefused, "API_CODE_INJECTEUR", "001", Refused(ZQW_ERROR_BAD_LENGTH)},

      {kUnknown, "API_DATE_from_JJMMAA_HEX", "0C0B0F", host::Unknown()},
  };
  return workload;
}

// An unknown name gives an empty vector, which FirstMismatch would pass as matching.
std::vector<WorkloadCall> GroupCalls(std::string_view group) {
  std::vector<WorkloadCall> calls;
  for (const WorkloadCall& call : Workload()) {
    if (group == kAllGroup || group == call.group) calls.push_back(call);
  }
  return calls;
}

std::vector<std::string> GroupNames() {
  std::vector<std::string> names;
  for (const WorkloadCall& call : Workload()) {
    // Only the previous name is compared, so a group whose rows were split up would be listed
    // twice.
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
    // A correct result is not enough: a broken rule fails the call too.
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
