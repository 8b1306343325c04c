#pragma once

// Calling the plug-in as a careful host does, and keeping what a call gave,
// for zqwfmt, the tests, the benchmarks and the fuzzers alike.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_library.h"

namespace zqw::host {

// What one FunctionCall gave: the output only with Status 0.
struct CallResult {
  std::int32_t status = -100;
  std::int32_t error = -100;
  std::optional<std::string> output;

  friend bool operator==(const CallResult&, const CallResult&) = default;
  friend std::ostream& operator<<(std::ostream& out, const CallResult& result);
};

// Expected results, written as the tables of cases read.
CallResult Ok(std::string output);
CallResult Refused(std::int32_t error);  // Status 2, no output
CallResult Unknown();                    // Status 1, ErrorCode 67

// The host's output variable, pointing at a sentinel of its own before the
// call, so that any write of the plug-in shows.
class OutputSlot {
 public:
  OutputSlot() = default;
  OutputSlot(const OutputSlot&) = delete;
  OutputSlot& operator=(const OutputSlot&) = delete;

  // What the host passes as FunctionCall's output argument.
  char** address() { return &output_; }
  bool written() const { return output_ != &sentinel_; }
  const char* text() const { return output_; }
  // Gives a buffer the plug-in wrote here back through FreeData.
  void Release(const PluginApi& api);

 private:
  char sentinel_ = 0;
  char* output_ = &sentinel_;
};

// One FunctionCall and what it did to the host's variables.
struct CapturedCall {
  CallResult result;
  // Empty when the call kept the rules every call must keep (a buffer only
  // with Status 0, the output pointer untouched otherwise), else the rule it
  // broke.
  std::string brokenRule;
};

// Calls FunctionCall through `api`, copies the output up to its NUL and
// releases the buffer.
CapturedCall CaptureCall(const PluginApi& api, std::string_view id, std::string_view input);

// What GetFunctionIDList handed out, copied, and what FreeArray did with it.
struct IdentifierList {
  bool handedOut = false;  // GetFunctionIDList gave a list, not null
  std::vector<std::string> identifiers;
  bool pointerCleared = false;  // FreeArray set the host's pointer to null
};

// Fetches the identifier list and gives it back with FreeArray and its count.
IdentifierList FetchIdentifierList(const PluginApi& api);

}  // namespace zqw::host
