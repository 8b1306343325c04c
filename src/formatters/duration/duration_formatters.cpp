#include "duration_formatters.h"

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

// The decoders read an input of their function's length.

Status FormatElapsedTime(std::string_view input, OutputText& output, ErrorCode& error,
                         const ElapsedTimeTemplate* elapsedTimeTemplate) {
  // Three independent big-endian counters, read one field after the other;
  // the first refused field ends the call.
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

Status FormatDayTime(std::string_view input, OutputText& output, ErrorCode& error,
                     const DayTimeTemplate* dayTimeTemplate) {
  const auto seconds = ReadNumericText(input, NumericBase::kHexadecimal);
  if (!seconds) return Refuse(error, ErrorCode::kUnreadableField);
  return ShowDurationTemplate(
      dayTimeTemplate, output,
      {Count(*seconds / kSecondsPerDay), Clock(*seconds / kSecondsPerHour % kHoursPerDay),
       Clock(MinutesOfHour(*seconds)), Clock(SecondsOfMinute(*seconds))},
      error);
}

// The minutes are not reduced to an hour: 65535 seconds are 1092:15.
Status FormatMinSec(std::string_view input, OutputText& output, ErrorCode& error,
                    const MinSecTemplate* minSecTemplate) {
  const auto seconds = ReadNumericText(input, NumericBase::kHexadecimal);
  if (!seconds) return Refuse(error, ErrorCode::kUnreadableField);
  return ShowDurationTemplate(
      minSecTemplate, output,
      {Clock(*seconds / kSecondsPerMinute), Clock(SecondsOfMinute(*seconds))}, error);
}

}  // namespace

// Each function reads its templates first and checks its input afterwards,
// so that even a refused call fills them; the length is tested looking at
// most one character past it.

Status HandleElapsedTime(const char* input, OutputText& output, ErrorCode& error) {
  const ElapsedTimeTemplate* durationTemplate = LoadDurationLabels<ElapsedTimeTemplate>();
  const std::string_view text = MeasureInput<kElapsedTimeLength>(input);
  if (text.size() != kElapsedTimeLength) return Refuse(error, ErrorCode::kBadLength);
  return FormatElapsedTime(text, output, error, durationTemplate);
}

Status HandleDayTime(const char* input, OutputText& output, ErrorCode& error) {
  const DayTimeTemplate* durationTemplate = LoadDurationLabels<DayTimeTemplate>();
  const std::string_view text = MeasureInput<kDayTimeLength>(input);
  if (text.size() != kDayTimeLength) return Refuse(error, ErrorCode::kBadLength);
  return FormatDayTime(text, output, error, durationTemplate);
}

Status HandleMinSec(const char* input, OutputText& output, ErrorCode& error) {
  const MinSecTemplate* durationTemplate = LoadDurationLabels<MinSecTemplate>();
  const std::string_view text = MeasureInput<kMinSecLength>(input);
  if (text.size() != kMinSecLength) return Refuse(error, ErrorCode::kBadLength);
  return FormatMinSec(text, output, error, durationTemplate);
}

}  // namespace zqw
