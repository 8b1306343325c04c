#pragma once

// The plug-in's functions as tests/catalogue/functions.tsv lists them, for
// the tests, the benchmarks and the fuzzers: every list of the functions
// outside src/ comes from this table, so that a new function joins them all
// with one row.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zqw::catalogue {

inline constexpr std::string_view kTableFile = "tests/catalogue/functions.tsv";

// One row. Every text is a string literal, so `.data()` is NUL-terminated.
struct Function {
  std::string_view id;
  std::string_view family;  // api, date, duration or hexa
  std::string_view length;  // any, even, or the one length it takes
  std::string_view converted;
  std::string_view output;  // of `converted`, beside the example INI
  std::optional<std::string_view> refused;
  int refusedError;          // the ErrorCode of `refused`
  std::string_view section;  // the INI value it reads; empty when none
  std::string_view key;

  // The one input length it takes, when it has one.
  constexpr std::optional<std::size_t> FixedLength() const {
    if (length.empty() || length.front() < '1' || length.front() > '9') return std::nullopt;
    std::size_t value = 0;
    for (const char digit : length) value = value * 10 + static_cast<std::size_t>(digit - '0');
    return value;
  }
};

// In the order GetFunctionIDList lists them.
inline constexpr std::array kFunctions{
#include "function_catalogue_rows.inc"
};

}  // namespace zqw::catalogue
