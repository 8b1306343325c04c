/*
 * Holds a constant table of the inputs that each function of the plug-in takes, so that a bad
 * length can be explained in words. FactsOf finds a row by identifier, and the row's own methods
 * test a length against its rule or put that rule into words.
 */
#include "function_facts.h"

#include <algorithm>
#include <string>

namespace zqw::zqwfmt {
namespace {

using enum FunctionFacts::Length;

// In the order of zqwfmt --list. A test holds the lengths against the
// plug-in's own refusals.
constexpr FunctionFacts kFacts[] = {
    {"API2_FORMAT1", kAny, 0, "any text", false},
    {"API_CD_XXXX", kExactly, 8, "8 hexadecimal digits (4 bytes)", false},
    {"API_CODE_INJECTEUR", kEvenNotZero, 0, "hexadecimal digit pairs, at least one", false},
    {"API_DATE_from_AAAAMMJJ_BCD", kExactly, 8, "8 decimal digits (year, month, day)", true},
    {"API_DATE_from_AAJJJJJJ_ASCII", kExactly, 8, "8 hexadecimal digits (4 ASCII bytes)", true},
    {"API_DATE_from_AAMMJJ_BCD", kExactly, 6, "6 decimal digits (year, month, day)", true},
    {"API_DATE_from_JJMMAA_BCD", kExactly, 6, "6 decimal digits (day, month, year)", true},
    {"API_DATE_from_JJMMAA_UNM", kExactly, 6, "6 hexadecimal digits (day, month, year)", true},
    {"API_MIN_SEC_2OCTETS", kExactly, 4, "4 hexadecimal digits (2 bytes)", true},
    {"API_TEMPS_ECOULE_7OCTETS", kExactly, 14, "14 hexadecimal digits (7 bytes)", true},
    {"API_TEMPS_JJHHMMSS_4OCTETS", kExactly, 8, "8 hexadecimal digits (4 bytes)", true},
    {"API_XX_XX", kExactly, 4, "4 hexadecimal digits (2 bytes)", false},
};

}  // namespace

// Counts characters of the input text, not bytes: 7 bytes are 14 hexadecimal digits. Whether the
// characters are digits is not looked at.
bool FunctionFacts::AcceptsLength(std::size_t size) const {
  switch (length) {
    case kExactly:
      return size == characters;
    case kEvenNotZero:
      // Zero is even too, so it has to be ruled out separately.
      return size != 0 && size % 2 == 0;
    case kAny:
      break;
  }
  return true;
}

std::string FunctionFacts::LengthText() const {
  switch (length) {
    case kExactly:
      return std::to_string(characters) + (characters == 1 ? " character" : " characters");
    case kEvenNotZero:
      return "an even number of characters, not 0";
    case kAny:
      break;
  }
  return "any length";
}

const FunctionFacts* FactsOf(std::string_view id) {
  // The match is exact, case included. The result points into the constant table, so it stays
  // valid throughout and must not be freed.
  const auto found = std::ranges::find(kFacts, id, &FunctionFacts::id);
  return found != std::end(kFacts) ? found : nullptr;
}

}  // namespace zqw::zqwfmt
