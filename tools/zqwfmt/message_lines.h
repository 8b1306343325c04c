#pragma once

#include <atomic>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "progress_line.h"

namespace zqw::zqwfmt {

void AppendNumber(std::string& text, std::integral auto number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  text.append(digits, static_cast<std::size_t>(end - digits));
}

// Where an input was read, for the messages; inputs given on the command line
// have none.
struct LinePlace {
  std::string_view log;  // the file named by --input; empty for standard input
  std::size_t line = 0;
};
using InputPlace = std::optional<LinePlace>;

// Messages, one line each, made where they wait to be written: refused
// values may be many, and each message is then copied once, when it goes out.
//
// In a file of their own, away from the loop over the lines: there the
// compiler's budget for inlining is spent before it reaches this code, whose
// many short appends then become calls.
class MessageLines {
 public:
  MessageLines() = default;
  MessageLines(const MessageLines&) = delete;
  MessageLines& operator=(const MessageLines&) = delete;

  // Whether the next message about a refused value is to be made.
  virtual bool ShowsRefusal() = 0;

  // Begins a message about `place`: the text to append to, until End().
  std::string& Begin(const InputPlace& place = std::nullopt);
  void End();

 protected:
  ~MessageLines() = default;

  // Runs when a line ends and the lines that wait pass `writeOutAbove_`
  // bytes: a call on every message would cost more than most of them.
  virtual void LineEnded() {}

  std::string pending_;        // whole lines, then the message being made
  std::size_t lineStart_ = 0;  // where that message begins
  std::size_t writeOutAbove_ = std::string::npos;

 private:
  void CutLine();
};

// Standard error: the messages, and the progress line that they interrupt.
// Each message is one line, and lines are written whole, several at once
// when they come fast: a message never reaches standard error in pieces.
class Diagnostics final : public MessageLines {
 public:
  explicit Diagnostics(std::ostream& err) : err_(err) { writeOutAbove_ = kMessageBatchBytes; }

  // Shows a progress line on standard error from now on, for logs of
  // `totalBytes` bytes in all.
  ProgressLine& ShowProgress(std::uint64_t totalBytes) {
    writeOutAbove_ = 0;  // messages then go out one by one
    return progress_.emplace(err_, totalBytes);
  }

  // The first `limit` messages about refused values are shown (0: all), and
  // the first one held back says so once.
  bool ShowsRefusal() override {
    if (refusalLimit_ == 0 || refusalsShown_ < refusalLimit_) {
      ++refusalsShown_;
      return true;
    }
    return HoldBackRefusal();
  }

  void LimitRefusals(std::size_t limit) { refusalLimit_ = limit; }

  void Message(std::string_view text, const InputPlace& place = std::nullopt);

  // A line of its own, without the prefix of the messages, or one made
  // elsewhere with it.
  void Line(std::string_view text);

  // Writes the lines that wait, in one write.
  void WriteOut() { WriteOutBefore(pending_.size()); }

 private:
  bool HoldBackRefusal();
  void LineEnded() override;
  void WriteOutBefore(std::size_t end);

  // Whole lines wait to be written together up to this many bytes, so that
  // a log of refused values does not cost one system call per value.
  static constexpr std::size_t kMessageBatchBytes = 4096;

  std::ostream& err_;
  std::optional<ProgressLine> progress_;
  std::size_t refusalLimit_ = 0;
  std::size_t refusalsShown_ = 0;
  bool refusalsHeldBack_ = false;
};

// The messages a worker thread makes while it converts a block of lines,
// kept for the reading thread to pass on in the log's order.
class BlockMessages final : public MessageLines {
 public:
  // `allHeldBack`: set once standard error takes no more messages about
  // refused values, which are then not even made.
  explicit BlockMessages(const std::atomic<bool>& allHeldBack) : allHeldBack_(allHeldBack) {}

  bool ShowsRefusal() override { return !allHeldBack_.load(std::memory_order_relaxed); }

  // The lines made so far, to be taken away whole.
  std::string& lines() { return pending_; }

 private:
  const std::atomic<bool>& allHeldBack_;
};

}  // namespace zqw::zqwfmt
