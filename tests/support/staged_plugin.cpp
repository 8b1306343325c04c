/*
 * Makes plug-in calls through the host kit and turns what goes wrong into GoogleTest failures.
 * Both ExpectCases go through StagedPlugin::Call and on to CallThrough, so a row in a table is
 * checked for the calling rules as well as for its result.
 */
#include "staged_plugin.h"

namespace zqw::test {

CallResult CallThrough(const host::PluginApi& api, std::string_view id, std::string_view input) {
  const host::CapturedCall call = host::CaptureCall(api, id, input);
  // A broken rule is a non-fatal failure: the result is still returned, and the caller can go on
  // to compare it.
  EXPECT_EQ(call.brokenRule, "") << id << "(" << input << ")";
  return call.result;
}

CallResult StagedPlugin::Call(std::string_view id, std::string_view input) const {
  return CallThrough(api(), id, input);
}

void ExpectCases(const StagedPlugin& plugin, std::initializer_list<Case> cases) {
  for (const auto& [function, input, expected] : cases) {
    // The function and the input are put in the message because the rows of a table share this one
    // line.
    EXPECT_EQ(plugin.Call(function, input), expected) << function << "(\"" << input << "\")";
  }
}

void ExpectCases(const StagedPlugin& plugin, std::string_view id,
                 std::initializer_list<InputCase> cases) {
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(plugin.Call(id, input), expected) << id << "(\"" << input << "\")";
  }
}

}  // namespace zqw::test
