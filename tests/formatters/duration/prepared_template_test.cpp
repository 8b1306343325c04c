// A prepared template against the plain rule it stands for: the template text
// copied, then, placeholder after placeholder, its first occurrence in the
// text as it stands replaced by the value's digits.

#include "formatters/duration/prepared_template.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "formatters/duration/duration_labels.h"

namespace zqw {
namespace {

std::string DecimalText(PlaceholderValue value) {
  std::string digits = std::to_string(value.number);
  if (digits.size() < value.minWidth) digits.insert(0, value.minWidth - digits.size(), '0');
  return digits;
}

template <std::size_t N>
std::string FillByReplacing(std::string text, const std::array<std::string_view, N>& placeholders,
                            const std::array<PlaceholderValue, N>& values) {
  for (std::size_t rank = 0; rank < N; ++rank) {
    const std::string_view placeholder = placeholders[rank];
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), DecimalText(values[rank]));
  }
  return text;
}

template <std::size_t N>
std::string Rendered(const PreparedTemplate<N>& prepared,
                     const std::array<PlaceholderValue, N>& values) {
  OutputText output;
  prepared.Render(output, values);
  return std::string(output);
}

// Random templates made of whole placeholders, their pieces, lone dollar
// signs and other text, so that placeholders are repeated, share dollar
// signs, are cut apart or appear only once an earlier one is replaced.
class RandomTemplates {
 public:
  std::string Template() {
    static constexpr std::array<std::string_view, 24> kFragments{
        "$YEARS$", "$DAYS$",  "$HOURS$", "$MINUTES$", "$SECONDS$", "$",  "$$", "YEARS",
        "DAYS",    "HOURS$",  "$MIN",    "UTES$",     "SECONDS",   "S$", "$Y", "EARS$",
        "$DAY",    "$hours$", " ",       ":",         "d",         "7",  "00", "\t"};
    std::uniform_int_distribution<std::size_t> count(0, 12);
    std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
    std::string text;
    for (std::size_t n = count(random_); n != 0; --n) text += kFragments[pick(random_)];
    return text;
  }

  template <std::size_t N>
  std::array<PlaceholderValue, N> Values() {
    std::uniform_int_distribution<std::uint32_t> small(0, 99);
    std::uniform_int_distribution<std::uint32_t> any;
    std::uniform_int_distribution<std::size_t> width(1, 3);
    std::array<PlaceholderValue, N> values;
    for (auto& value : values)
      value = {random_() % 2 == 0 ? small(random_) : any(random_), width(random_)};
    return values;
  }

 private:
  std::mt19937 random_{20240611};
};

template <std::size_t N>
void ExpectSameAsReplacing(const std::array<std::string_view, N>& placeholders) {
  RandomTemplates random;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = random.Template();
    const PreparedTemplate<N> prepared(text, placeholders);
    for (int j = 0; j < 3; ++j) {
      const auto values = random.Values<N>();
      ASSERT_EQ(Rendered(prepared, values), FillByReplacing(text, placeholders, values))
          << "template \"" << text << "\"";
    }
  }
}

TEST(PreparedTemplate, FillsAsReplacingFirstOccurrencesForTheElapsedTime) {
  ExpectSameAsReplacing(kElapsedTimePlaceholders);
}

TEST(PreparedTemplate, FillsAsReplacingFirstOccurrencesForTheDayTime) {
  ExpectSameAsReplacing(kDayTimePlaceholders);
}

TEST(PreparedTemplate, FillsAsReplacingFirstOccurrencesForTheMinSec) {
  ExpectSameAsReplacing(kMinSecPlaceholders);
}

// What the cache keeps for a template configured empty.
TEST(PreparedTemplate, EmptyTemplateRendersNothing) {
  EXPECT_EQ(Rendered(MinSecTemplate{}, {PlaceholderValue{1, 2}, PlaceholderValue{3, 2}}), "");
}

}  // namespace
}  // namespace zqw
