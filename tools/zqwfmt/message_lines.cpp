#include "message_lines.h"

namespace zqw::zqwfmt {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kMessagePrefix = "zqwfmt: ";

// A message line longer than this is cut: every line stays well within the
// 4096 bytes that a pipe writes whole.
constexpr std::size_t kLongestMessageLine = 1024;

}  // namespace

std::string& MessageLines::Begin(const InputPlace& place) {
  lineStart_ = pending_.size();
  pending_.append(kMessagePrefix);
  if (place) {
    if (!place->log.empty()) pending_.append(place->log).append(": "sv);
    pending_.append("line "sv);
    AppendNumber(pending_, place->line);
    pending_.append(": "sv);
  }
  return pending_;
}

void MessageLines::End() {
  if (pending_.size() - lineStart_ >= kLongestMessageLine) CutLine();
  pending_ += '\n';
  if (pending_.size() > writeOutAbove_) LineEnded();
}

// Cuts the line after its last whole UTF-8 character that leaves room for
// the mark of the cut.
void MessageLines::CutLine() {
  constexpr std::string_view kCut = "...";
  std::size_t end = lineStart_ + kLongestMessageLine - kCut.size() - 1;
  while (end > lineStart_ && (static_cast<unsigned char>(pending_[end]) & 0xC0) == 0x80) --end;
  pending_.resize(end);
  pending_ += kCut;
}

bool Diagnostics::HoldBackRefusal() {
  if (!refusalsHeldBack_) {
    refusalsHeldBack_ = true;
    std::string& message = Begin().append("further refused values are not shown (--max-errors ");
    AppendNumber(message, refusalLimit_);
    message.append("; 0 shows all); the counts follow at the end");
    End();
  }
  return false;
}

void Diagnostics::Message(std::string_view text, const InputPlace& place) {
  Begin(place).append(text);
  End();
}

void Diagnostics::Line(std::string_view text) {
  lineStart_ = pending_.size();
  pending_.append(text);
  End();
}

void Diagnostics::LineEnded() {
  if (pending_.size() > kMessageBatchBytes && lineStart_ != 0) WriteOutBefore(lineStart_);
  // A progress line shows between messages: each goes out at once.
  if (progress_) WriteOut();
}

// Writes the whole lines that wait before `end` in one write, and keeps
// those after it.
void Diagnostics::WriteOutBefore(std::size_t end) {
  if (end == 0) return;
  if (progress_) progress_->Clear();
  err_.write(pending_.data(), static_cast<std::streamsize>(end));
  err_.flush();
  pending_.erase(0, end);
  lineStart_ = 0;
}

}  // namespace zqw::zqwfmt
