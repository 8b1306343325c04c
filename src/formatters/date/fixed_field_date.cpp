#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "date_functions.h"
#include "date_text.h"
#include "formatters/kit/numeric_field.h"

namespace zqw {
namespace {

enum DatePart : std::size_t { kDay, kMonth, kYear, kDatePartCount };

// One field of a stored date and the values it may hold.
struct DateField {
  DatePart part;
  std::size_t first;
  std::size_t length;
  std::uint32_t lowest;
  std::uint32_t highest;

  // Unsigned, so that one comparison rejects values on both sides.
  constexpr bool InRange(std::uint32_t value) const { return value - lowest <= highest - lowest; }
};

struct LayoutDescription {
  std::size_t inputLength;
  NumericBase base;
  std::array<DateField, kDatePartCount> fields;  // in input order
  std::uint32_t yearOffset;                      // added to the year read
};

constexpr std::uint32_t kAnyYear = std::numeric_limits<std::uint32_t>::max();

constexpr DateField Day(std::size_t first) {
  return {kDay, first, 2, 1, 31};
}
constexpr DateField Month(std::size_t first) {
  return {kMonth, first, 2, 1, 12};
}
constexpr DateField Year(std::size_t first, std::size_t length, std::uint32_t highest = kAnyYear) {
  return {kYear, first, length, 0, highest};
}

// Indexed by FixedFieldLayout. Only the binary year is tested: two decimal
// digits cannot exceed 99, two hexadecimal ones can.
constexpr std::array kLayouts{
    // kJjmmaaUnm
    LayoutDescription{6, NumericBase::kHexadecimal, {Day(0), Month(2), Year(4, 2, 99)}, 2000},
    // kJjmmaaBcd
    LayoutDescription{6, NumericBase::kDecimal, {Day(0), Month(2), Year(4, 2)}, 2000},
    // kAammjjBcd
    LayoutDescription{6, NumericBase::kDecimal, {Year(0, 2), Month(2), Day(4)}, 2000},
    // kAaaammjjBcd: the year is written as read
    LayoutDescription{8, NumericBase::kDecimal, {Year(0, 4), Month(4), Day(6)}, 0},
};
static_assert(kLayouts.size() == static_cast<std::size_t>(FixedFieldLayout::kAaaammjjBcd) + 1,
              "one description per layout");

constexpr std::size_t InputLength(FixedFieldLayout layout) {
  return kLayouts[static_cast<std::size_t>(layout)].inputLength;
}

enum class FieldRead { kInRange, kUnreadable, kOutOfRange };

// Reads field `kIndex` of `kLayout` into its place in `values` when it is
// readable and in range; one function per field keeps its limits constants.
template <FixedFieldLayout kLayout, std::size_t kIndex>
FieldRead ReadDateField(std::string_view input, std::array<std::uint32_t, kDatePartCount>& values) {
  constexpr LayoutDescription kDescription = kLayouts[static_cast<std::size_t>(kLayout)];
  constexpr DateField kField = kDescription.fields[kIndex];
  const auto value = ReadNumericField(input, kField.first, kField.length, kDescription.base);
  if (!value) return FieldRead::kUnreadable;
  if (!kField.InRange(*value)) return FieldRead::kOutOfRange;
  values[kField.part] = *value;
  return FieldRead::kInRange;
}

// The date that `fixedLengthInput`, of the layout's length, holds. Out of
// line for the reason given in day_of_year_date.cpp.
template <FixedFieldLayout kLayout>
[[gnu::noinline, gnu::flatten]] Status FormatFixedFieldDate(const char* fixedLengthInput,
                                                            OutputText& output,
                                                            ErrorCodeOut error) {
  const std::string* errorLabel = LoadDateErrorLabel();
  const std::string_view input(fixedLengthInput, InputLength(kLayout));
  // No field is read after one that failed: the first failing field decides.
  std::array<std::uint32_t, kDatePartCount> values{};
  FieldRead read = FieldRead::kInRange;
  const auto readInOrder = [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
    return (((read = ReadDateField<kLayout, kIndex>(input, values)) == FieldRead::kInRange) && ...);
  };
  if (!readInOrder(std::make_index_sequence<kDatePartCount>())) {
    if (read == FieldRead::kUnreadable) return Refuse(error, ErrorCode::kUnreadableField);
    return ShowDateErrorLabel(errorLabel, output, error);
  }
  constexpr std::uint32_t kYearOffset = kLayouts[static_cast<std::size_t>(kLayout)].yearOffset;
  FormatDateText(output, values[kDay], values[kMonth], kYearOffset + values[kYear]);
  return Succeed(error);
}

}  // namespace

// Either way the call loads the label before it ends. The length is measured
// first, which changes no outcome, so that the handler is two tail calls.
template <FixedFieldLayout kLayout>
Status HandleFixedFieldDate(const char* input, OutputText& output, ErrorCodeOut error) {
  if (!HasLength<InputLength(kLayout)>(input)) return RefuseDateLength(error);
  return FormatFixedFieldDate<kLayout>(input, output, error);
}

template Status HandleFixedFieldDate<FixedFieldLayout::kJjmmaaUnm>(const char*, OutputText&,
                                                                   ErrorCodeOut);
template Status HandleFixedFieldDate<FixedFieldLayout::kJjmmaaBcd>(const char*, OutputText&,
                                                                   ErrorCodeOut);
template Status HandleFixedFieldDate<FixedFieldLayout::kAammjjBcd>(const char*, OutputText&,
                                                                   ErrorCodeOut);
template Status HandleFixedFieldDate<FixedFieldLayout::kAaaammjjBcd>(const char*, OutputText&,
                                                                     ErrorCodeOut);

}  // namespace zqw
