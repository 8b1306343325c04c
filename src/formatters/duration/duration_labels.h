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

// Prepares a template text read from the INI file for the placeholders that
// its function fills.
template <const auto& kPlaceholders>
PreparedTemplate<std::tuple_size_v<std::remove_cvref_t<decltype(kPlaceholders)>>> PrepareTemplate(
    std::string text) {
  return {std::move(text), kPlaceholders};
}

// The templates of "API_TEMPS_ECOULE_7OCTETS", "API_TEMPS_JJHHMMSS_4OCTETS"
// and "API_MIN_SEC_2OCTETS", read from the INI file by the first duration call
// and kept until unload (defined in api/module_objects.cpp).
extern CachedConfigValue<ElapsedTimeTemplate> ElapsedTimeLabel;
extern CachedConfigValue<DayTimeTemplate> DayTimeLabel;
extern CachedConfigValue<MinSecTemplate> MinSecLabel;

// Fills the three templates together (see LoadDurationLabels) and gives the
// one of type `Template`: null if it could not be read for a reason that may
// pass (see ShowDurationTemplate). Out of line and apart: only while a
// template is not kept.
template <typename Template>
[[gnu::noinline, gnu::cold]] const Template* FillDurationLabels() {
  return std::get<const Template*>(FillTogether(ElapsedTimeLabel, DayTimeLabel, MinSecLabel));
}

// Loads all three templates, whichever duration function is called and
// whatever its input, so that the first duration call reads the INI file for
// all of them, together; a template configured empty is read again at a
// later call if the file may have changed. Gives the template of the calling
// function, of type `Template`, as FillDurationLabels does. Inline: once the
// templates are kept, loading them is three loads and tests.
template <typename Template>
const Template* LoadDurationLabels() {
  // A test and branch each, which the first call alone takes.
  const std::tuple kept{ElapsedTimeLabel.Kept(), DayTimeLabel.Kept(), MinSecLabel.Kept()};
  if (__builtin_expect(std::get<0>(kept) == nullptr, 0)) return FillDurationLabels<Template>();
  if (__builtin_expect(std::get<1>(kept) == nullptr, 0)) return FillDurationLabels<Template>();
  if (__builtin_expect(std::get<2>(kept) == nullptr, 0)) return FillDurationLabels<Template>();
  return std::get<const Template*>(kept);
}

// Ends a duration call whose numbers are read: the output is
// `durationTemplate` filled with `values`. Without a template (null), the call
// fails as one that ran out of resources does, and the next call reads the
// template again; a call refused for its input never needs one.
template <std::size_t N>
Status ShowDurationTemplate(const PreparedTemplate<N>* durationTemplate, OutputText& output,
                            const typename PreparedTemplate<N>::Values& values, ErrorCode& error) {
  if (durationTemplate == nullptr) return Refuse(error, ErrorCode::kPending);
  durationTemplate->Render(output, values);
  return Succeed(error);
}

}  // namespace zqw
