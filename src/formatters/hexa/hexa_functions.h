#pragma once

#include "formatters/kit/format_handler.h"

namespace zqw {

// The registered code functions: each runs its operation of
// C_ZQWFormattingHexa on a helper object of the call's own.
Status HandleHexPair(const char* input, OutputText& output, ErrorCodeOut error);
Status HandleCdCode(const char* input, OutputText& output, ErrorCodeOut error);
Status HandleInjectorCode(const char* input, OutputText& output, ErrorCodeOut error);

}  // namespace zqw
