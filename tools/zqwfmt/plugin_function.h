#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ZQWFormattingAPI.h"
#include "function_facts.h"
#include "message_lines.h"
#include "output_text.h"
#include "plugin_library.h"

namespace zqw::zqwfmt {

// One function of the plug-in, called on input after input.
class PluginFunction {
 public:
  PluginFunction(const host::PluginApi& api, std::string_view id, MessageLines& diagnostics);

  std::string_view id() const { return id_; }
  const FunctionFacts* facts() const { return facts_; }

  // Appends to `output` what the function returns for `input`, which a NUL
  // byte follows, or reports the refusal and returns false. `mayHoldNul`
  // false: the caller knows that the input holds none.
  [[gnu::always_inline]] bool Call(std::string_view input, bool mayHoldNul, const InputPlace& place,
                                   OutputText& output) {
    assert(input.data()[input.size()] == '\0');
    // The library would see the text up to the NUL only.
    if (mayHoldNul && std::memchr(input.data(), '\0', input.size()) != nullptr) {
      if (diagnostics_.ShowsRefusal()) ReportNul(input, place);
      return false;
    }
    char* converted = nullptr;
    std::int32_t error = ZQW_ERROR_NONE;
    const std::int32_t status = api_.functionCall(id_.c_str(), input.data(), &converted, &error);
    if (status == ZQW_STATUS_OK && converted != nullptr) {
      output.AppendCString(converted);
      api_.freeData(&converted);
      return true;
    }
    if (diagnostics_.ShowsRefusal()) ReportRefusal(input, place, status, error);
    return false;
  }

 private:
  // Out of line, in a file of their own: see MessageLines.
  void ReportNul(std::string_view input, const InputPlace& place);
  void ReportRefusal(std::string_view input, const InputPlace& place, std::int32_t status,
                     std::int32_t error);

  struct Refusal {
    std::int32_t status = 0;
    std::int32_t error = 0;
    std::size_t length = 0;  // of the input
    friend bool operator==(const Refusal&, const Refusal&) = default;
  };
  inline std::string_view RefusalReason(Refusal refusal);

  const host::PluginApi& api_;
  const std::string id_;  // NUL-terminated for the call
  const std::string shownId_;
  const FunctionFacts* facts_;
  const std::string takesLength_;  // made once: refused values may be many
  std::string reason_;             // of the last refusal
  Refusal reasonOf_;
  MessageLines& diagnostics_;
};

}  // namespace zqw::zqwfmt
