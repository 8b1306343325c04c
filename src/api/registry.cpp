#include "registry.h"

#include <cstring>

namespace zqw {

// "API2_FORMAT1": the output becomes the input between apostrophes,
// unchanged. Its length is known at once, so it is written in place, in one
// block.
Status HandleQuoted(const char* hostInput, OutputText& output, ErrorCode& error) {
  constexpr char kQuote = '\'';
  const std::string_view input = MeasureInput<kAnyLength>(hostInput);
  char* const quoted = output.ClaimForWrite(input.size() + 2);
  // Both quotes before the copy, so that the handler keeps less across it.
  quoted[0] = kQuote;
  quoted[input.size() + 1] = kQuote;
  std::memcpy(quoted + 1, input.data(), input.size());
  return Succeed(error);
}

}  // namespace zqw
