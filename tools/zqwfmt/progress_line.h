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
  ProgressLine(std::ostream& terminal, std::uint64_t totalBytes);

  // Called after each value; draws at once the first time, then again only
  // once enough time has passed, so that it costs next to nothing per value.
  void Update(std::uint64_t values, std::uint64_t bytesRead);

  // Erases the line, before a message or at the end; the next update that is
  // due draws it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  void Draw(std::uint64_t values, std::uint64_t bytesRead, Clock::time_point now);

  std::ostream& terminal_;
  std::uint64_t totalBytes_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  std::uint32_t updatesSinceClockRead_ = 0;
  std::size_t shownLength_ = 0;  // of the line on the terminal; 0 when none
  bool drawnOnce_ = false;
};

}  // namespace zqw::zqwfmt
