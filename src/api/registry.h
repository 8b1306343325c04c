#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "format_handler.h"

namespace zqw {

// One row of the function table: an identifier and the formatter it runs.
struct FunctionEntry {
  std::string_view id;
  FormatHandler handler;
};

// The registry of formatting functions: the table from identifier to
// formatter, ordered by the identifiers' bytes. It is a constant of the
// module, complete before the first call and never changed.
class C_ZQWFormattingAPI {
 public:
  // The rows in the table's key order: ascending byte by byte, a text that
  // is the beginning of another first.
  static std::span<const FunctionEntry> Functions();

  // Runs the formatter registered under exactly `id` (no trimming, no case
  // folding); an identifier that is not registered gets kUnknownFunction.
  static Status Dispatch(std::string_view id, std::string_view input, OutputText& output,
                         ErrorCode& error);
};

}  // namespace zqw
