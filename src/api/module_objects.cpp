// The module's static objects, defined in one translation unit so that they
// are built in this order at load and destroyed in the reverse order at
// unload.

#include "formatters/duration/duration_labels.h"

namespace zqw {

// The duration templates, empty until the first duration call.
constinit CachedConfigValue<ElapsedTimeTemplate> ElapsedTimeLabel{
    "API_TEMPS_ECOULE_7OCTETS", kTemplateKey, PrepareTemplate<kElapsedTimePlaceholders>};
constinit CachedConfigValue<DayTimeTemplate> DayTimeLabel{
    "API_TEMPS_JJHHMMSS_4OCTETS", kTemplateKey, PrepareTemplate<kDayTimePlaceholders>};
constinit CachedConfigValue<MinSecTemplate> MinSecLabel{"API_MIN_SEC_2OCTETS", kTemplateKey,
                                                        PrepareTemplate<kMinSecPlaceholders>};

}  // namespace zqw
