#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "formatters/kit/format_handler.h"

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
  // The rows sorted as memcmp sorts their identifiers, a shorter identifier
  // before a longer one that starts with it; GetFunctionIDList lists them so.
  static std::span<const FunctionEntry> Functions();

  // The row registered under exactly `id`, byte for byte (no trimming, no case
  // folding), or nullptr.
  static const FunctionEntry* Find(std::string_view id);

  // Runs the formatter that Find gives for `id`; an identifier that is not
  // registered gets kUnknownFunction. Inline, so that dispatching adds no call
  // of its own between FunctionCall and the formatter.
  static Status Dispatch(std::string_view id, std::string_view input, OutputText& output,
                         ErrorCode& error) {
    const FunctionEntry* entry = Find(id);
    if (entry == nullptr) {
      error = ErrorCode::kUnknownFunction;
      return Status::kUnknownFunction;
    }
    return entry->handler(input, output, error);
  }
};

}  // namespace zqw
