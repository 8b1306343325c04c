// The module's static objects that outlive a call, defined in one translation
// unit so that they are built in this order and destroyed in the reverse one.

#include <string>
#include <string_view>

#include "formatters/date/date_error_label.h"
#include "formatters/duration/duration_labels.h"
#include "module/module_paths.h"
#include "module_reset_for_fuzzing.h"

namespace zqw {

CachedConfigValue<std::string> DateErrorLabel{"CONFIGURATION", "Date.ErrorLabel",
                                              [](std::string text) { return text; }};

// The duration templates, empty until the first duration call.
CachedConfigValue<ElapsedTimeTemplate> ElapsedTimeLabel{"API_TEMPS_ECOULE_7OCTETS", kTemplateKey,
                                                        PrepareTemplate<kElapsedTimePlaceholders>};
CachedConfigValue<DayTimeTemplate> DayTimeLabel{"API_TEMPS_JJHHMMSS_4OCTETS", kTemplateKey,
                                                PrepareTemplate<kDayTimePlaceholders>};
CachedConfigValue<MinSecTemplate> MinSecLabel{"API_MIN_SEC_2OCTETS", kTemplateKey,
                                              PrepareTemplate<kMinSecPlaceholders>};

#if defined(ZQW_FUZZ_MODULE_RESET)
void ResetModuleForFuzzing(std::string_view modulePath) {
  SetModulePathsForFuzzing(modulePath);
  DateErrorLabel.ForgetForFuzzing();
  ElapsedTimeLabel.ForgetForFuzzing();
  DayTimeLabel.ForgetForFuzzing();
  MinSecLabel.ForgetForFuzzing();
}
#endif

}  // namespace zqw
