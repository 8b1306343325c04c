#include "duration_labels.h"

namespace zqw {

DurationLabels LoadDurationLabels() {
  // A braced list is evaluated from left to right: the templates load in
  // the order ElapsedTimeLabel, DayTimeLabel, MinSecLabel.
  return {ElapsedTimeLabel.Load(), DayTimeLabel.Load(), MinSecLabel.Load()};
}

}  // namespace zqw
