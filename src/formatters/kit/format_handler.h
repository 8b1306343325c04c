#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "ZQWFormattingAPI.h"
#include "output_text.h"

namespace zqw {

enum class Status : std::int32_t {
  kOk = ZQW_STATUS_OK,
  kUnknownFunction = ZQW_STATUS_UNKNOWN_FUNCTION,
  kFailure = ZQW_STATUS_FAILURE,
};

enum class ErrorCode : std::int32_t {
  kNone = ZQW_ERROR_NONE,
  kInternal = ZQW_ERROR_INTERNAL,
  kNullArgument = ZQW_ERROR_NULL_ARGUMENT,
  kBadLength = ZQW_ERROR_BAD_LENGTH,
  kUnreadableField = ZQW_ERROR_UNREADABLE_FIELD,
  kUnknownFunction = ZQW_ERROR_UNKNOWN_FUNCTION,
};

// The values as the host receives them.
constexpr std::int32_t ToHost(Status status) {
  return static_cast<std::int32_t>(status);
}
constexpr std::int32_t ToHost(ErrorCode error) {
  return static_cast<std::int32_t>(error);
}

// Where a formatting function writes its ErrorCode: the host's own variable,
// written in place, so that no copy of it is made after the call. One
// pointer, passed by value.
class ErrorCodeOut {
 public:
  explicit ErrorCodeOut(std::int32_t& variable) : variable_(&variable) {}
  void Write(ErrorCode error) const { *variable_ = ToHost(error); }

 private:
  std::int32_t* variable_;
};

// Every formatting function gets the host's NUL-terminated `input` (measured
// with MeasureInput), an empty `output` and the host's ErrorCode, which it
// writes on every way out, holding any value before. It returns
// kOk with kNone and its result, or kFailure with kBadLength or
// kUnreadableField for its input, or kInternal when something it needs cannot
// be had now (a value whose INI file failed to read); `output` is then
// discarded. Handlers catch nothing: a call that throws fails with kInternal.
using FormatHandler = Status (*)(const char* input, OutputText& output, ErrorCodeOut error);

// The longest input of a function that takes a text of any length.
inline constexpr std::size_t kAnyLength = std::numeric_limits<std::size_t>::max();

// `input` up to its NUL, or its first kLongest + 1 characters when longer:
// enough to refuse it without reading further. A constant bound is tested
// inline, which costs less than a call of strnlen.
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

// Whether `input` has exactly kLength characters, reading at most one more.
template <std::size_t kLength>
bool HasLength(const char* input) {
  return MeasureInput<kLength>(input).size() == kLength;
}

// Ends a refused call: the one way a handler fails.
inline Status Refuse(ErrorCodeOut error, ErrorCode reason) {
  error.Write(reason);
  return Status::kFailure;
}

inline Status Succeed(ErrorCodeOut error) {
  error.Write(ErrorCode::kNone);
  return Status::kOk;
}

}  // namespace zqw
