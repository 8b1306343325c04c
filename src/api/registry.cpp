#include "registry.h"

#include <cstring>

namespace zqw {

// Its length is known at once, so it is written in place, in one block.
Status HandleQuoted(const char* hostInput, OutputText& output, ErrorCodeOut error) {
  constexpr char kQuote = '\'';
  const std::string_view input = MeasureInput<kAnyLength>(hostInput);
  char* const quoted = output.ClaimForWrite(input.size() + 2);
  quoted[0] = kQuote;
  quoted[input.size() + 1] = kQuote;
  std::memcpy(quoted + 1, input.data(), input.size());
  return Succeed(error);
}

}  // namespace zqw
