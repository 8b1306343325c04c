#include "hexa_functions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "formatters/kit/digit_values.h"
#include "formatters/kit/exact_text.h"
#include "formatters/kit/numeric_field.h"
#include "hexa_helper.h"

namespace zqw {
namespace {

constexpr std::size_t kCharsPerByte = 2;
constexpr std::size_t kHexPairBytes = 2;
constexpr std::size_t kCdCodeBytes = 4;
constexpr std::size_t kHexPairInputLength = kHexPairBytes * kCharsPerByte;
constexpr std::size_t kCdCodeInputLength = kCdCodeBytes * kCharsPerByte;
constexpr std::size_t kHexPairMinDigits = 2;
constexpr std::string_view kCdCodePrefix = "CD ";

// What each character gives towards the row of a key: its value times 16 as
// the first character ("0" or "1"), its value as the second (an upper-case
// hexadecimal digit), and otherwise kNotAKeyPart, a bit that puts the two
// parts joined above every row.
constexpr std::uint32_t kNotAKeyPart = 0x80;
static_assert(kNotAKeyPart >= kInjectorSymbols.size());

constexpr std::array<std::uint32_t, 256> KeyParts(std::uint32_t highestValue,
                                                  std::uint32_t weight) {
  std::array<std::uint32_t, 256> parts{};
  for (std::size_t c = 0; c < parts.size(); ++c) {
    const std::uint32_t value = kUpperCaseDigitValues[c];
    parts[c] = value <= highestValue ? value * weight : kNotAKeyPart;
  }
  return parts;
}
constexpr auto kFirstKeyParts = KeyParts(1, 16);
constexpr auto kSecondKeyParts = KeyParts(15, 1);

// The row of the key made of `high` and `low`, or a number above every row
// when they are no key: a lookup without a search, told by a single test.
constexpr std::size_t SymbolRow(char high, char low) {
  return kFirstKeyParts[static_cast<unsigned char>(high)] |
         kSecondKeyParts[static_cast<unsigned char>(low)];
}

static_assert(
    [] {
      for (std::size_t row = 0; row < kInjectorSymbols.size(); ++row) {
        const std::string_view key = kInjectorSymbols[row].key;
        if (key.size() != kCharsPerByte || SymbolRow(key[0], key[1]) != row) return false;
      }
      return true;
    }(),
    "SymbolRow disagrees with kInjectorSymbols");

// Reads the `count` bytes of `input` (which holds exactly their digits) in
// order into `bytes`, stopping at the first byte refused (false).
template <std::size_t count>
bool ReadHexBytes(std::string_view input, std::array<std::uint32_t, count>& bytes) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto value =
        ReadNumericField(input, i * kCharsPerByte, kCharsPerByte, NumericBase::kHexadecimal);
    if (!value) return false;
    bytes[i] = *value;
  }
  return true;
}

// Read in hexadecimal, written in decimal: FF64 gives 255.100.
template <typename Text>
void WriteHexPair(Text& text, const std::array<std::uint32_t, kHexPairBytes>& bytes) {
  text.AppendDecimal(bytes[0], kHexPairMinDigits);
  text.Append('.');
  text.AppendDecimal(bytes[1], kHexPairMinDigits);
}

// Only leading zero bytes are left out, and the last byte is written even
// when it is 0, so the all-zero code reads "CD 0".
template <typename Text>
void WriteCdCode(Text& text, const std::array<std::uint32_t, kCdCodeBytes>& bytes) {
  const auto firstWritten =
      std::find_if(bytes.begin(), bytes.end() - 1, [](std::uint32_t byte) { return byte != 0; });
  text.Append(kCdCodePrefix);
  std::for_each(firstWritten, bytes.end(), [&](std::uint32_t byte) { text.AppendDecimal(byte); });
}

// Each call makes its own helper, so making one must cost and throw nothing.
static_assert(std::is_nothrow_default_constructible_v<C_ZQWFormattingHexa> &&
              std::is_trivially_destructible_v<C_ZQWFormattingHexa>);

}  // namespace

namespace {

// Reads the bytes of `digits` and writes their text with `write(text, bytes)`.
// Out of line, so that a call refused for its length sets up no frame for it.
template <std::size_t kBytes, typename Write>
[[gnu::noinline]] Status FormatHexBytes(const char* digits, OutputText& output, ErrorCodeOut error,
                                        Write write) {
  std::array<std::uint32_t, kBytes> bytes;
  if (!ReadHexBytes({digits, kBytes * kCharsPerByte}, bytes)) {
    return Refuse(error, ErrorCode::kUnreadableField);
  }
  WriteExactText(output, [&](auto& text) { write(text, bytes); });
  return Succeed(error);
}

// One symbol per pair of `input` behind what the output holds; out of line
// for the reason above.
[[gnu::noinline]] Status FormatInjectorSymbols(
    std::span<const char, kInjectorSymbols.size()> symbols, std::string_view input,
    OutputText& output, ErrorCodeOut error) {
  // Room for every symbol at once: a code of any length is one allocation.
  const std::size_t start = output.size();
  const std::size_t count = input.size() / kCharsPerByte;
  output.resize(start + count);
  char* const written = output.data() + start;
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t row = SymbolRow(input[kCharsPerByte * n], input[kCharsPerByte * n + 1]);
    if (row >= symbols.size()) return Refuse(error, ErrorCode::kUnreadableField);
    written[n] = symbols[row];
  }
  return Succeed(error);
}

}  // namespace

Status C_ZQWFormattingHexa::FormatHexPair(std::string_view input, OutputText& output,
                                          ErrorCodeOut error) const {
  if (input.size() != kHexPairInputLength) return Refuse(error, ErrorCode::kBadLength);
  return FormatHexBytes<kHexPairBytes>(
      input.data(), output, error,
      [](auto& text, const auto& bytes) { WriteHexPair(text, bytes); });
}

Status C_ZQWFormattingHexa::FormatCdCode(std::string_view input, OutputText& output,
                                         ErrorCodeOut error) const {
  if (input.size() != kCdCodeInputLength) return Refuse(error, ErrorCode::kBadLength);
  return FormatHexBytes<kCdCodeBytes>(
      input.data(), output, error, [](auto& text, const auto& bytes) { WriteCdCode(text, bytes); });
}

Status C_ZQWFormattingHexa::FormatInjectorCode(std::string_view input, OutputText& output,
                                               ErrorCodeOut error) const {
  if (input.empty() || input.size() % kCharsPerByte != 0) {
    return Refuse(error, ErrorCode::kBadLength);
  }
  return FormatInjectorSymbols(symbols_, input, output, error);
}

namespace {

using HexaOperation = Status (C_ZQWFormattingHexa::*)(std::string_view, OutputText&,
                                                      ErrorCodeOut) const;

// A registered function: `operation` on a helper of the call's own, the input
// measured for at most `kLongest`. Beside the operations, so that each handler
// inlines its operation up to the part that runs out of line.
template <HexaOperation operation, std::size_t kLongest>
Status RunOnOwnHelper(const char* input, OutputText& output, ErrorCodeOut error) {
  const C_ZQWFormattingHexa hexa;
  return (hexa.*operation)(MeasureInput<kLongest>(input), output, error);
}

// The injector code's input is measured inline for its first characters, so
// that a short code, refused or not, is measured without a call and its
// handler saves no registers; a longer one is measured on by strlen here.
constexpr std::size_t kInjectorInputMeasuredInline = 16;

[[gnu::noinline]] Status FormatLongInjectorCode(const char* input, std::size_t measured,
                                                OutputText& output, ErrorCodeOut error) {
  const std::string_view whole(input, measured + std::strlen(input + measured));
  return C_ZQWFormattingHexa().FormatInjectorCode(whole, output, error);
}

}  // namespace

[[gnu::flatten]] Status HandleHexPair(const char* input, OutputText& output, ErrorCodeOut error) {
  return RunOnOwnHelper<&C_ZQWFormattingHexa::FormatHexPair, kHexPairInputLength>(input, output,
                                                                                  error);
}

[[gnu::flatten]] Status HandleCdCode(const char* input, OutputText& output, ErrorCodeOut error) {
  return RunOnOwnHelper<&C_ZQWFormattingHexa::FormatCdCode, kCdCodeInputLength>(input, output,
                                                                                error);
}

[[gnu::flatten]] Status HandleInjectorCode(const char* input, OutputText& output,
                                           ErrorCodeOut error) {
  const std::string_view start = MeasureInput<kInjectorInputMeasuredInline>(input);
  if (start.size() > kInjectorInputMeasuredInline) [[unlikely]]
    return FormatLongInjectorCode(input, start.size(), output, error);
  return C_ZQWFormattingHexa().FormatInjectorCode(start, output, error);
}

}  // namespace zqw
