/*
 * Redraws one terminal line in place, returning to its start with a carriage return and
 * overwriting what was there. Two gates stand before a redraw, a count of calls and then the
 * elapsed time; the first call passes both. The width last drawn is kept so that the next draw or
 * an erase knows how much to blank.
 */
#include "progress_line.h"

#include <cstdio>
#include <string>

namespace zqw::zqwfmt {
namespace {

std::string RateText(double valuesPerSecond) {
  char text[32];
  if (valuesPerSecond >= 1e6) {
    std::snprintf(text, sizeof text, "%.1f M values/s", valuesPerSecond / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.0f values/s", valuesPerSecond);
  }
  return text;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& terminal, std::uint64_t totalBytes, ReadClock now)
    : terminal_(terminal), totalBytes_(totalBytes), now_(now), start_(now()) {}

void ProgressLine::Update(std::uint64_t values, std::uint64_t bytesRead) {
  // The first call skips the increment, so the next clock read comes 1024 calls later.
  if (drawnOnce_ && ++updatesSinceClockRead_ < kUpdatesPerClockRead) return;
  // Reading the clock costs more than converting a short value.
  updatesSinceClockRead_ = 0;
  const auto now = now_();
  if (drawnOnce_ && now - lastDrawn_ < kRedrawInterval) return;
  Draw(values, bytesRead, now);
}

void ProgressLine::Draw(std::uint64_t values, std::uint64_t bytesRead, Clock::time_point now) {
  // Integer division rounds down: 999 of 1000 bytes shows 99.
  const std::uint64_t percent = totalBytes_ == 0 ? 100 : bytesRead * 100 / totalBytes_;
  std::string line =
      "zqwfmt: " + std::to_string(values) + " values, " + std::to_string(percent) + " %";
  const std::chrono::duration<double> elapsed = now - start_;
  if (elapsed.count() > 0 && values > 0) {
    line += ", " + RateText(static_cast<double>(values) / elapsed.count());
  }
  // Blanks cover whatever a longer line left on the terminal.
  const std::size_t length = line.size();
  if (length < shownLength_) line.append(shownLength_ - length, ' ');
  terminal_ << '\r' << line << std::flush;
  // The length without its padding: those blanks need no covering next time.
  shownLength_ = length;
  lastDrawn_ = now;
  drawnOnce_ = true;
}

void ProgressLine::Clear() {
  if (shownLength_ == 0) return;
  terminal_ << '\r' << std::string(shownLength_, ' ') << '\r' << std::flush;
  shownLength_ = 0;
}

}  // namespace zqw::zqwfmt
