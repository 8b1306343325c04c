// The five functions of the C interface: the one place where a failure inside
// the module (an exception, memory that runs out) becomes a Status and an
// ErrorCode, so that nothing crosses into the host. Each definition is checked
// against the pointer type under which the header's hosts resolve it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include "ZQWFormattingAPI.h"
#include "formatters/kit/output_text.h"
#include "registry.h"

namespace {

using zqw::C_ZQWFormattingAPI;
using zqw::ErrorCode;
using zqw::Status;
using zqw::ToHost;

// A NUL-terminated copy of `text` for the host, released by ReleaseTextBlock.
char* CopyToHostBuffer(std::string_view text) {
  char* const buffer = zqw::AllocateTextBlock(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return buffer;
}

// Up to the first null entry, which ends every list handed out, so that too
// large a count given to FreeArray cannot make it read past the array.
void ReleaseIdentifiers(char** ids, std::int32_t count) {
  for (std::int32_t i = 0; i < count && ids[i] != nullptr; ++i) {
    zqw::ReleaseTextBlock(ids[i]);
    ids[i] = nullptr;
  }
  delete[] ids;
}

char** CopyIdentifiers() {
  const auto functions = C_ZQWFormattingAPI::Functions();
  const auto count = static_cast<std::int32_t>(functions.size());
  auto ids = std::make_unique<char*[]>(functions.size() + 1);  // all null
  try {
    for (std::size_t i = 0; i < functions.size(); ++i) ids[i] = CopyToHostBuffer(functions[i].id);
  } catch (...) {
    ReleaseIdentifiers(ids.release(), count);
    throw;
  }
  return ids.release();
}

}  // namespace

extern "C" {

ZQW_EXPORT std::int32_t ZQW_CALL GetNbFunction(void) {
  return static_cast<std::int32_t>(C_ZQWFormattingAPI::Functions().size());
}
static_assert(std::is_same_v<decltype(&GetNbFunction), ZQWGetNbFunctionFn>);

ZQW_EXPORT void ZQW_CALL GetFunctionIDList(char*** list, std::int32_t* count) {
  if (list == nullptr || count == nullptr) return;
  try {
    *list = CopyIdentifiers();
    *count = GetNbFunction();
  } catch (...) {
    // Out of memory: nothing was handed out and nothing is written.
  }
}
static_assert(std::is_same_v<decltype(&GetFunctionIDList), ZQWGetFunctionIDListFn>);

ZQW_EXPORT void ZQW_CALL FreeArray(char*** list, std::int32_t count) {
  if (list == nullptr) return;
  if (*list != nullptr) ReleaseIdentifiers(*list, count);
  *list = nullptr;
}
static_assert(std::is_same_v<decltype(&FreeArray), ZQWFreeArrayFn>);

ZQW_EXPORT std::int32_t ZQW_CALL FunctionCall(const char* functionId, const char* input,
                                              char** output, std::int32_t* errorCode) {
  if (output == nullptr) {
    if (errorCode != nullptr) *errorCode = ToHost(ErrorCode::kNullArgument);
    return ToHost(Status::kFailure);
  }
  if (errorCode == nullptr) return ToHost(Status::kFailure);
  if (functionId == nullptr || input == nullptr) {
    *errorCode = ToHost(ErrorCode::kNullArgument);
    return ToHost(Status::kFailure);
  }
  try {
    zqw::OutputText text;
    // The formatter writes the ErrorCode straight to the host's variable.
    const Status status =
        C_ZQWFormattingAPI::Dispatch(functionId, input, text, zqw::ErrorCodeOut(*errorCode));
    // The host sees a buffer only with Status 0.
    if (status == Status::kOk) *output = text.TakeNulTerminated();
    return ToHost(status);
  } catch (...) {
    // *output is untouched, and whatever the formatter wrote as the ErrorCode
    // is overwritten. Written here rather than before the call, which would
    // cost every call a store.
    *errorCode = ToHost(ErrorCode::kInternal);
    return ToHost(Status::kFailure);
  }
}
static_assert(std::is_same_v<decltype(&FunctionCall), ZQWFunctionCallFn>);

ZQW_EXPORT void ZQW_CALL FreeData(char** output) {
  if (output == nullptr) return;
  zqw::ReleaseTextBlock(*output);
}
static_assert(std::is_same_v<decltype(&FreeData), ZQWFreeDataFn>);

}  // extern "C"
