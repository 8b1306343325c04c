#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "date_formatters.h"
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

}  // namespace

Status FormatFixedFieldDate(FixedFieldLayout layout, const std::string* errorLabel,
                            std::string_view input, OutputText& output, ErrorCode& error) {
  const LayoutDescription& description = kLayouts[static_cast<std::size_t>(layout)];
  if (input.size() != description.inputLength) return Refuse(error, ErrorCode::kBadLength);

  // Fields are taken in input order and a later one is never read once an
  // earlier one failed: the first failing field decides the outcome.
  std::array<std::uint32_t, kDatePartCount> values{};
  for (const DateField& field : description.fields) {
    const auto value = ReadNumericField(input, field.first, field.length, description.base);
    if (!value) return Refuse(error, ErrorCode::kUnreadableField);
    if (!field.InRange(*value)) return ShowDateErrorLabel(errorLabel, output, error);
    values[field.part] = *value;
  }

  FormatDateText(output, values[kDay], values[kMonth], description.yearOffset + values[kYear]);
  return Succeed(error);
}

}  // namespace zqw
