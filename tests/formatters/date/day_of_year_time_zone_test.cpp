// The day-of-year date does not depend on the process's time zone: the same
// inputs give the same dates in zones far from UTC, with and without daylight
// saving, and across a day that a zone skipped.

#include <gtest/gtest.h>

#include <ctime>

#include "date_test_support.h"
#include "host_guards.h"

namespace zqw::test {
namespace {

// A zone, and the local time it shows at a probe instant: proof that the C
// run-time really took the zone, not a silent fallback to UTC.
struct Zone {
  const char* tz;
  std::time_t probe;
  int localHour;
  int localMinute;
};

constexpr std::time_t kJuly2012 = 1341100800;     // 2012-07-01 00:00:00 UTC
constexpr std::time_t kDec30Of2011 = 1325246400;  // 2011-12-30 12:00:00 UTC

constexpr Zone kZones[] = {
    {"UTC", kJuly2012, 0, 0},
    {"Europe/Paris", kJuly2012, 2, 0},                // summer time, +2
    {"Pacific/Kiritimati", kJuly2012, 14, 0},         // +14
    {"America/St_Johns", kJuly2012, 21, 30},          // summer time, -2:30
    {"Pacific/Apia", kDec30Of2011, 2, 0},             // skipped 30 December 2011
    {"CET-1CEST,M3.5.0,M10.5.0/3", kJuly2012, 2, 0},  // a rule, no zone file
};

class DayOfYearTimeZone : public ::testing::Test {
 protected:
  void UseZone(const Zone& zone) const {
    timeZone_.Use(zone.tz);
    std::tm local{};
    ASSERT_NE(localtime_r(&zone.probe, &local), nullptr);
    ASSERT_EQ(local.tm_hour * 60 + local.tm_min, zone.localHour * 60 + zone.localMinute)
        << "TZ=" << zone.tz << " not in effect (zone data missing?)";
  }

  StagedPlugin plugin_;

 private:
  const host::TimeZoneGuard timeZone_;
};

TEST_F(DayOfYearTimeZone, SameDatesInEveryZone) {
  for (const Zone& zone : kZones) {
    UseZone(zone);
    if (HasFatalFailure()) return;
    for (unsigned yearDigit = 0; yearDigit <= 9; ++yearDigit) {
      // 364 is 30 December in 2011, the day that Samoa skipped.
      for (const unsigned dayOfYear : {1u, 59u, 60u, 364u, 365u, 366u}) {
        const auto input = DayOfYearInput(yearDigit, dayOfYear);
        EXPECT_EQ(plugin_.Call(kDayOfYearId, input),
                  Ok(DateTextAfterNewYear(2010 + yearDigit, dayOfYear - 1)))
            << "TZ=" << zone.tz << ", " << input;
      }
    }
  }
}

}  // namespace
}  // namespace zqw::test
