#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>

namespace zqw::zqwfmt {

// A one-line progress indicator on a terminal: values converted, the share of
// the input read and the rate, redrawn in place a few times a second.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the time comes from: the steady clock, or a test's own.
  using ReadClock = Clock::time_point (*)();

  ProgressLine(std::ostream& terminal, std::uint64_t totalBytes, ReadClock now = Clock::now);

  // Called after each value; draws at once the first time, then again only
  // once enough time has passed, so that it costs next to nothing per value:
  // the clock is read once per kUpdatesPerClockRead values.
  void Update(std::uint64_t values, std::uint64_t bytesRead);

  // Erases the line, before a message or at the end; the next update that is
  // due draws it again.
  void Clear();

  static constexpr std::uint32_t kUpdatesPerClockRead = 1024;
  static constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

 private:
  void Draw(std::uint64_t values, std::uint64_t bytesRead, Clock::time_point now);

  std::ostream& terminal_;
  std::uint64_t totalBytes_;
  ReadClock now_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  std::uint32_t updatesSinceClockRead_ = 0;
  std::size_t shownLength_ = 0;  // of the line on the terminal; 0 when none
  bool drawnOnce_ = false;
};

}  // namespace zqw::zqwfmt
