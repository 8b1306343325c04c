#include "numeric_field.h"

#include <charconv>

namespace zqw {
namespace {

// The white space of the C locale, whatever locale the host has set.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::uint32_t> ReadNumericText(std::string_view text, NumericBase base) {
  const char* first = text.data();
  const char* const last = first + text.size();
  while (first != last && IsBlank(*first)) ++first;
  // from_chars takes no sign and no prefix for an unsigned type, and reports a
  // value that does not fit: exactly the digits-to-the-end rule.
  std::uint32_t value = 0;
  const auto [stop, error] = std::from_chars(first, last, value, static_cast<int>(base));
  if (error != std::errc{} || stop != last) return std::nullopt;
  return value;
}

}  // namespace zqw
