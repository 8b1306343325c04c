#include "duration_functions.h"

#include <cstddef>
#include <cstdint>

#include "duration_labels.h"
#include "formatters/kit/numeric_field.h"

namespace zqw {
namespace {

constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr std::uint32_t kSecondsPerHour = 60 * kSecondsPerMinute;
constexpr std::uint32_t kSecondsPerDay = 24 * kSecondsPerHour;
constexpr std::uint32_t kMinutesPerHour = 60;
constexpr std::uint32_t kHoursPerDay = 24;

constexpr std::size_t kElapsedTimeLength = 14;
constexpr std::size_t kDayTimeLength = 8;
constexpr std::size_t kMinSecLength = 4;

// Years and days are written with as many digits as they need; hours,
// minutes and seconds with at least two, as on a clock.
constexpr PlaceholderValue Count(std::uint32_t number) {
  return {number, 1};
}
constexpr PlaceholderValue Clock(std::uint32_t number) {
  return {number, 2};
}

constexpr std::uint32_t MinutesOfHour(std::uint32_t seconds) {
  return seconds / kSecondsPerMinute % kMinutesPerHour;
}
constexpr std::uint32_t SecondsOfMinute(std::uint32_t seconds) {
  return seconds % kSecondsPerMinute;
}

// The decoders load their templates, then read an input of their function's
// length. Out of line, so that a call refused for its length sets up no frame
// for them.

[[gnu::noinline]] Status FormatElapsedTime(const char* fixedLengthInput, OutputText& output,
                                           ErrorCodeOut error) {
  const ElapsedTimeTemplate* elapsedTimeTemplate = LoadDurationLabels<ElapsedTimeTemplate>();
  const std::string_view input(fixedLengthInput, kElapsedTimeLength);
  // Three big-endian counters; the first refused field ends the call.
  const auto years = ReadNumericField(input, 0, 2, NumericBase::kHexadecimal);
  if (!years) return Refuse(error, ErrorCode::kUnreadableField);
  const auto days = ReadNumericField(input, 2, 4, NumericBase::kHexadecimal);
  if (!days) return Refuse(error, ErrorCode::kUnreadableField);
  const auto seconds = ReadNumericField(input, 6, 8, NumericBase::kHexadecimal);
  if (!seconds) return Refuse(error, ErrorCode::kUnreadableField);
  // The counters are shown as they stand: the hours come from the seconds
  // alone, neither reduced to a day nor combined with the days.
  return ShowDurationTemplate(elapsedTimeTemplate, output,
                              {Count(*years), Count(*days), Clock(*seconds / kSecondsPerHour),
                               Clock(MinutesOfHour(*seconds)), Clock(SecondsOfMinute(*seconds))},
                              error);
}

// The two short durations read their whole input as one count of seconds.

[[gnu::noinline]] Status FormatDayTime(const char* fixedLengthInput, OutputText& output,
                                       ErrorCodeOut error) {
  const DayTimeTemplate* dayTimeTemplate = LoadDurationLabels<DayTimeTemplate>();
  const auto seconds =
      ReadNumericText({fixedLengthInput, kDayTimeLength}, NumericBase::kHexadecimal);
  if (!seconds) return Refuse(error, ErrorCode::kUnreadableField);
  return ShowDurationTemplate(
      dayTimeTemplate, output,
      {Count(*seconds / kSecondsPerDay), Clock(*seconds / kSecondsPerHour % kHoursPerDay),
       Clock(MinutesOfHour(*seconds)), Clock(SecondsOfMinute(*seconds))},
      error);
}

// The minutes are not reduced to an hour: 65535 seconds are 1092:15.
[[gnu::noinline]] Status FormatMinSec(const char* fixedLengthInput, OutputText& output,
                                      ErrorCodeOut error) {
  const MinSecTemplate* minSecTemplate = LoadDurationLabels<MinSecTemplate>();
  const auto seconds =
      ReadNumericText({fixedLengthInput, kMinSecLength}, NumericBase::kHexadecimal);
  if (!seconds) return Refuse(error, ErrorCode::kUnreadableField);
  return ShowDurationTemplate(
      minSecTemplate, output,
      {Clock(*seconds / kSecondsPerMinute), Clock(SecondsOfMinute(*seconds))}, error);
}

// A refused call's loading of the templates while one is not kept yet.
[[gnu::noinline, gnu::cold]] Status FailOnceTemplatesLoaded() {
  LoadDurationLabels<ElapsedTimeTemplate>();
  return Status::kFailure;
}

// Ends a call whose input has the wrong length, once the templates are
// loaded. Inline, and without a call while all three are kept, so that a
// handler refuses with no frame and no jump of its own.
Status RefuseDurationLength(ErrorCodeOut error) {
  error.Write(ErrorCode::kBadLength);
  if (DurationLabelsKept()) [[likely]]
    return Status::kFailure;
  return FailOnceTemplatesLoaded();
}

}  // namespace

// Each function loads its templates whatever its input, so that even a
// refused call fills them; measuring the length first lets each handler end
// in a tail call.

Status HandleElapsedTime(const char* input, OutputText& output, ErrorCodeOut error) {
  if (!HasLength<kElapsedTimeLength>(input)) return RefuseDurationLength(error);
  return FormatElapsedTime(input, output, error);
}

Status HandleDayTime(const char* input, OutputText& output, ErrorCodeOut error) {
  if (!HasLength<kDayTimeLength>(input)) return RefuseDurationLength(error);
  return FormatDayTime(input, output, error);
}

Status HandleMinSec(const char* input, OutputText& output, ErrorCodeOut error) {
  if (!HasLength<kMinSecLength>(input)) return RefuseDurationLength(error);
  return FormatMinSec(input, output, error);
}

}  // namespace zqw
