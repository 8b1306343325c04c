// The module's static objects that outlive a call, defined in one translation
// unit so that they are built in this order and destroyed in the reverse one.

#include <string>

#include "formatters/date/date_error_label.h"

namespace zqw {

CachedConfigValue<std::string> DateErrorLabel{"CONFIGURATION", "Date.ErrorLabel",
                                              [](std::string text) { return text; }};

}  // namespace zqw
