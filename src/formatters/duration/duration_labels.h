#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "config/cached_config_value.h"
#include "prepared_template.h"

namespace zqw {

// The placeholders of the duration templates, matched exactly, case included.
inline constexpr std::string_view kYearsPlaceholder = "$YEARS$";
inline constexpr std::string_view kDaysPlaceholder = "$DAYS$";
inline constexpr std::string_view kHoursPlaceholder = "$HOURS$";
inline constexpr std::string_view kMinutesPlaceholder = "$MINUTES$";
inline constexpr std::string_view kSecondsPlaceholder = "$SECONDS$";

static_assert(IsPlaceholder(kYearsPlaceholder) && IsPlaceholder(kDaysPlaceholder) &&
                  IsPlaceholder(kHoursPlaceholder) && IsPlaceholder(kMinutesPlaceholder) &&
                  IsPlaceholder(kSecondsPlaceholder),
              "a template is prepared once only because no placeholder holds a digit");

// The placeholders each function fills, in the order it fills them; a
// placeholder left out stays as it stands in that function's output.
inline constexpr std::array kElapsedTimePlaceholders{kYearsPlaceholder, kDaysPlaceholder,
                                                     kHoursPlaceholder, kMinutesPlaceholder,
                                                     kSecondsPlaceholder};
inline constexpr std::array kDayTimePlaceholders{kDaysPlaceholder, kHoursPlaceholder,
                                                 kMinutesPlaceholder, kSecondsPlaceholder};
inline constexpr std::array kMinSecPlaceholders{kMinutesPlaceholder, kSecondsPlaceholder};

using ElapsedTimeTemplate = PreparedTemplate<kElapsedTimePlaceholders.size()>;
using DayTimeTemplate = PreparedTemplate<kDayTimePlaceholders.size()>;
using MinSecTemplate = PreparedTemplate<kMinSecPlaceholders.size()>;

// The key of every template, in the section named after its function.
inline constexpr std::string_view kTemplateKey = "Label";

// Prepares a template read from the INI file for its function's placeholders.
template <const auto& kPlaceholders>
PreparedTemplate<std::tuple_size_v<std::remove_cvref_t<decltype(kPlaceholders)>>> PrepareTemplate(
    std::string text) {
  return {std::move(text), kPlaceholders};
}

// The templates of the three duration functions, each in the section named
// after its function, read by the first duration call and kept until unload.
inline constinit CachedConfigValue<ElapsedTimeTemplate> ElapsedTimeLabel{
    "API_TEMPS_ECOULE_7OCTETS", kTemplateKey, kUndefinedLabel,
    PrepareTemplate<kElapsedTimePlaceholders>};
inline constinit CachedConfigValue<DayTimeTemplate> DayTimeLabel{
    "API_TEMPS_JJHHMMSS_4OCTETS", kTemplateKey, kUndefinedLabel,
    PrepareTemplate<kDayTimePlaceholders>};
inline constinit CachedConfigValue<MinSecTemplate> MinSecLabel{
    "API_MIN_SEC_2OCTETS", kTemplateKey, kUndefinedLabel, PrepareTemplate<kMinSecPlaceholders>};

// Loads all three templates, whichever duration function is called and
// whatever its input, so that the first duration call decides the file
// contents the module keeps for all of them. Gives the caller's `Template`,
// null if it could not be read for a reason that may pass.
template <typename Template>
const Template* LoadDurationLabels() {
  const std::tuple templates{ElapsedTimeLabel.Load(), DayTimeLabel.Load(), MinSecLabel.Load()};
  return std::get<const Template*>(templates);
}

// Whether all three templates are kept, so that LoadDurationLabels would read
// nothing.
inline bool DurationLabelsKept() {
  return ElapsedTimeLabel.IsKept() && DayTimeLabel.IsKept() && MinSecLabel.IsKept();
}

// Ends a duration call with `durationTemplate` filled with `values`; without a
// template (null) it fails with kInternal, and the next call reads again.
template <std::size_t N>
Status ShowDurationTemplate(const PreparedTemplate<N>* durationTemplate, OutputText& output,
                            const typename PreparedTemplate<N>::Values& values,
                            ErrorCodeOut error) {
  if (durationTemplate == nullptr) return Refuse(error, ErrorCode::kInternal);
  durationTemplate->Render(output, values);
  return Succeed(error);
}

}  // namespace zqw
