#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "ZQWFormattingAPI.h"
#include "output_text.h"

namespace zqw {

// The result of a formatting call, as FunctionCall returns it.
enum class Status : std::int32_t {
  kOk = ZQW_STATUS_OK,
  kUnknownFunction = ZQW_STATUS_UNKNOWN_FUNCTION,
  kFailure = ZQW_STATUS_FAILURE,
};

// The detail of a formatting call, as FunctionCall writes it for the host.
enum class ErrorCode : std::int32_t {
  kNone = ZQW_ERROR_NONE,
  kInternal = ZQW_ERROR_INTERNAL,
  kNullArgument = ZQW_ERROR_NULL_ARGUMENT,
  kBadLength = ZQW_ERROR_BAD_LENGTH,
  kUnreadableField = ZQW_ERROR_UNREADABLE_FIELD,
  kUnknownFunction = ZQW_ERROR_UNKNOWN_FUNCTION,
};

// The contract of every formatting function: `input` is the host's
// NUL-terminated text, which the handler measures with MeasureInput; `output`
// is empty on entry and `error` holds ErrorCode::kInternal. The handler
// returns kOk with `error` set to kNone and the result in `output`, or
// kFailure with `error` set to kBadLength or kUnreadableField for its input,
// or to kInternal when something it needs cannot be had now (a configuration
// value whose file failed to read); what it left in `output` is then
// discarded. Handlers catch nothing: a call that throws fails with kInternal,
// whatever its handler had written in `error`.
using FormatHandler = Status (*)(const char* input, OutputText& output, ErrorCode& error);

// The longest input of a function that takes a text of any length.
inline constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();

// The NUL-terminated `input` up to its NUL or, when it is longer than
// `kLongest`, its first kLongest + 1 characters: enough for a function that
// takes at most kLongest to refuse it, without reading a byte further however
// long the text is. The bound is a constant, so that its few bytes are tested
// inline, for fewer instructions than a call of strnlen.
template <std::size_t kLongest>
std::string_view MeasureInput(const char* input) {
  if constexpr (kLongest == kAnyLength) {
    return input;
  } else {
    std::size_t length = 0;
    while (length <= kLongest && input[length] != '\0') ++length;
    return {input, length};
  }
}

// Whether the NUL-terminated `input` has exactly kLength characters, looking
// at most one character past them.
template <std::size_t kLength>
bool HasLength(const char* input) {
  return MeasureInput<kLength>(input).size() == kLength;
}

// Ends a refused call: the one way a handler fails.
inline Status Refuse(ErrorCode& error, ErrorCode reason) {
  error = reason;
  return Status::kFailure;
}

inline Status Succeed(ErrorCode& error) {
  error = ErrorCode::kNone;
  return Status::kOk;
}

}  // namespace zqw
