#pragma once

#include <string>

#include "config/cached_config_value.h"
#include "formatters/kit/format_handler.h"

namespace zqw {

inline std::string KeepLabelText(std::string text) {
  return text;
}

// What every date function writes instead of a date when one of its fields
// cannot be a day, a month or a year.
inline constinit CachedConfigValue<std::string> DateErrorLabel{"CONFIGURATION", "Date.ErrorLabel",
                                                               kUndefinedLabel, KeepLabelText};

// The label for this call, read on the first date call and kept. A date
// function loads it before looking at its input, so that the first call,
// whatever its input, decides which file contents the module keeps. Null when
// the file could not be read for a reason that may pass: only a date that
// needs the label then fails.
inline const std::string* LoadDateErrorLabel() {
  return DateErrorLabel.Load();
}

// Ends a date call whose input has the wrong length, once the label is
// loaded, as every date call loads it. Inline, so that a handler refuses
// without a jump of its own; only a first load leaves the handler.
inline Status RefuseDateLength(ErrorCodeOut error) {
  error.Write(ErrorCode::kBadLength);
  LoadDateErrorLabel();
  return Status::kFailure;
}

// Ends a date call whose field is out of range: the label takes the date's
// place; without a label (null), the call fails with kInternal.
inline Status ShowDateErrorLabel(const std::string* errorLabel, OutputText& output,
                                 ErrorCodeOut error) {
  if (errorLabel == nullptr) return Refuse(error, ErrorCode::kInternal);
  output.assign(*errorLabel);
  return Succeed(error);
}

}  // namespace zqw
