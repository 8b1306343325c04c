/*
 * Turns a failed plug-in call into one message line. The constructor prepares the texts that stay
 * the same for a function, and the two report methods append them, with the quoted input, straight
 * into the line that Begin() opens and End() closes. The reason after a refused value is cached
 * between calls.
 */
#include "plugin_function.h"

#include "message_text.h"

namespace zqw::zqwfmt {
namespace {

using namespace std::string_view_literals;

std::string_view ErrorCodeMeaning(std::int32_t error) {
  switch (error) {
    case ZQW_ERROR_NONE:
      return "success";
    case ZQW_ERROR_INTERNAL:
      return "internal failure";
    case ZQW_ERROR_NULL_ARGUMENT:
      return "null argument";
    case ZQW_ERROR_BAD_LENGTH:
      return "input length not accepted";
    case ZQW_ERROR_UNREADABLE_FIELD:
      return "input field not readable";
    case ZQW_ERROR_UNKNOWN_FUNCTION:
      return "unknown function";
    default:
      return "not an ErrorCode of the interface";
  }
}

}  // namespace

// takesLength_ reads facts_, so facts_ must stay declared before it in the class.
PluginFunction::PluginFunction(const host::PluginApi& api, std::string_view id,
                               MessageLines& diagnostics)
    : api_(api),
      id_(id),
      shownId_(EscapedForMessage(id)),
      facts_(FactsOf(id)),
      takesLength_(facts_ != nullptr ? ": it takes " + facts_->LengthText() + ", not " : ""),
      diagnostics_(diagnostics) {}

// What a refusal message says after the value. A long log refused value
// after value gives the same reason each time: it is made again only when
// it changes.
inline std::string_view PluginFunction::RefusalReason(Refusal refusal) {
  const bool namesLength = refusal.error == ZQW_ERROR_BAD_LENGTH && !takesLength_.empty();
  // Lengths count only when shown: with another error, inputs of 12 and 15 bytes compare equal and
  // share one text.
  if (!namesLength) refusal.length = 0;
  // A fresh reasonOf_ equals a refusal of all zeros, so the empty text is what shows that none was
  // made yet.
  if (reason_.empty() || refusal != reasonOf_) {
    reasonOf_ = refusal;
    reason_.assign(": Status "sv);
    AppendNumber(reason_, refusal.status);
    reason_.append(", ErrorCode "sv);
    AppendNumber(reason_, refusal.error);
    reason_.append(" ("sv).append(ErrorCodeMeaning(refusal.error)).append(")"sv);
    if (namesLength) {
      reason_.append(takesLength_);
      AppendNumber(reason_, refusal.length);
    }
  }
  return reason_;
}

void PluginFunction::ReportNul(std::string_view input, const InputPlace& place) {
  std::string& message = diagnostics_.Begin(place).append(shownId_).append(" cannot take ");
  AppendQuotedForMessage(message, input);
  message.append(": it holds a NUL byte");
  diagnostics_.End();
}

void PluginFunction::ReportRefusal(std::string_view input, const InputPlace& place,
                                   std::int32_t status, std::int32_t error) {
  std::string& message = diagnostics_.Begin(place).append(shownId_).append(" refused "sv);
  AppendQuotedForMessage(message, input);
  // The length is that of the whole input, even where the quoted value was cut.
  message.append(RefusalReason({status, error, input.size()}));
  diagnostics_.End();
}

}  // namespace zqw::zqwfmt
