#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zqw::zqwfmt {

// What zqwfmt knows of a function of the plug-in beyond its identifier, for
// messages that say what it takes and for writing its outputs in the encoding
// of the log: the plug-in says only that a length was refused.
struct FunctionFacts {
  enum class Length { kAny, kExactly, kEvenNotZero };

  std::string_view id;
  Length length = Length::kAny;
  std::size_t characters = 0;  // with kExactly
  std::string_view takes;      // what a valid input is, for messages
  // Whether an output may hold a text of the INI file (a label or a template),
  // which is in the INI file's encoding, rather than bytes of the input.
  bool givesIniText = false;

  bool AcceptsLength(std::size_t size) const;
  // "4 characters", "an even number of characters, not 0" or "any length".
  std::string LengthText() const;
};

// The facts of the function `id`; null for an identifier zqwfmt does not know
// (a newer plug-in), whose refusals are then reported without them.
const FunctionFacts* FactsOf(std::string_view id);

}  // namespace zqw::zqwfmt
