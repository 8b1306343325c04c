/*
 * Calls a plug-in through its function table and turns what comes back into values a test can
 * compare or print. CaptureCall passes NUL-terminated copies of the identifier and input, notes a
 * broken output rule in brokenRule instead of throwing, and copies the text out before the buffer
 * goes back through freeData. FetchIdentifierList reads the list before handing it to freeArray.
 */
#include "plugin_call.h"

#include <utility>

namespace zqw::host {

std::ostream& operator<<(std::ostream& out, const CallResult& result) {
  out << "{status " << result.status << ", error " << result.error << ", output ";
  // An absent output prints as none and an empty one as a pair of quotes, so the two stay apart in
  // a failure message.
  if (result.output) return out << '"' << *result.output << "\"}";
  return out << "none}";
}

CallResult Ok(std::string output) {
  return {ZQW_STATUS_OK, ZQW_ERROR_NONE, std::move(output)};
}
CallResult Refused(std::int32_t error) {
  return {ZQW_STATUS_FAILURE, error, std::nullopt};
}
CallResult Unknown() {
  return {ZQW_STATUS_UNKNOWN_FUNCTION, ZQW_ERROR_UNKNOWN_FUNCTION, std::nullopt};
}

void OutputSlot::Release(const PluginApi& api) {
  if (written()) api.freeData(&output_);
}

CapturedCall CaptureCall(const PluginApi& api, std::string_view id, std::string_view input) {
  const std::string idText(id);
  const std::string inputText(input);
  OutputSlot output;
  CapturedCall call;
  CallResult& result = call.result;
  result.status =
      api.functionCall(idText.c_str(), inputText.c_str(), output.address(), &result.error);
  if (result.status != ZQW_STATUS_OK) {
    // Whatever was written there is not the plug-in's to take back.
    if (output.written()) call.brokenRule = "output pointer written";
    return call;
  }
  if (!output.written() || output.text() == nullptr) {
    call.brokenRule = "Status 0 without a buffer";
    return call;
  }
  result.output = std::string(output.text());  // up to its NUL
  output.Release(api);
  return call;
}

IdentifierList FetchIdentifierList(const PluginApi& api) {
  char** list = nullptr;
  // A count left unwritten stays at -1, so nothing is read from the list.
  std::int32_t count = -1;
  api.getFunctionIdList(&list, &count);
  IdentifierList fetched;
  fetched.handedOut = list != nullptr;
  if (!fetched.handedOut) return fetched;
  if (count > 0) fetched.identifiers.assign(list, list + count);
  api.freeArray(&list, count);
  fetched.pointerCleared = list == nullptr;
  return fetched;
}

}  // namespace zqw::host
