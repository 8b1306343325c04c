// The fuzz build's reset of what the module keeps between calls.

#include <string_view>

#include "formatters/date/date_error_label.h"
#include "formatters/duration/duration_labels.h"
#include "module/module_paths.h"
#include "module_reset_for_fuzzing.h"

namespace zqw {

#if defined(ZQW_FUZZ_MODULE_RESET)
void ResetModuleForFuzzing(std::string_view modulePath) {
  SetModulePathsForFuzzing(modulePath);
  DateErrorLabel.ForgetForFuzzing();
  ElapsedTimeLabel.ForgetForFuzzing();
  DayTimeLabel.ForgetForFuzzing();
  MinSecLabel.ForgetForFuzzing();
}
#endif

}  // namespace zqw
