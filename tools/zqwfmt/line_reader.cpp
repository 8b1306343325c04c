#include "line_reader.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "utf16_text.h"
#include "windows_1252.h"

namespace zqw::zqwfmt {
namespace {

// The most taken from the source at once: large enough that a long log is
// read in few calls, small enough that outputs are written out often.
constexpr std::size_t kChunkBytes = 64 * 1024;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";
constexpr std::array kMarks = {kUtf8Mark, kUtf16LittleEndianMark, kUtf16BigEndianMark};

// Whether more bytes could still make `head` a byte-order mark.
bool CouldBecomeAMark(std::string_view head) {
  return std::ranges::any_of(kMarks, [head](std::string_view mark) {
    return head.size() < mark.size() && mark.starts_with(head);
  });
}

}  // namespace

LineReader::LineReader(std::streambuf& source, std::function<void()> beforeWaiting)
    : source_(&source), beforeWaiting_(std::move(beforeWaiting)) {
  // A chunk decoded from UTF-16 (with a mark's bytes and a last odd byte)
  // never makes this buffer grow, so that it has its memory even when a long
  // line has taken the rest.
  decoded_.reserve((kChunkBytes + 4) / 2 * 3 + 3);
}

LineReader::LineReader(std::string decoded, std::size_t linesBefore)
    : text_(std::move(decoded)),
      lineNumber_(linesBefore),
      encoding_(Encoding::kBytes),
      atEnd_(true) {
  FindNul(0);
}

std::optional<LineReader::Lines> LineReader::NextLines() {
  for (;;) {
    if (unheld_) return std::nullopt;
    // Only what was read since the last search: a long line is searched once.
    const std::size_t newline = std::string_view(text_).substr(scanFrom_).rfind('\n');
    if (newline != std::string_view::npos) return TakeLines(scanFrom_ + newline + 1);
    scanFrom_ = text_.size();
    if (atEnd_) {
      if (lineStart_ == text_.size()) return std::nullopt;
      return TakeLines(text_.size());
    }
    ReadMore();
  }
}

LineReader::Lines LineReader::TakeLines(std::size_t end) {
  const std::string_view decoded(text_.data() + lineStart_, end - lineStart_);
  // A last line without a newline counts.
  const auto count = static_cast<std::size_t>(std::ranges::count(decoded, '\n')) +
                     (decoded.ends_with('\n') ? 0 : 1);
  lineNumber_ += count;
  lineStart_ = end;
  scanFrom_ = end;
  if (nextNul_ < end) FindNul(end);
  return {decoded, count};
}

std::optional<LineReader::Line> LineReader::NextAfterReading() {
  for (;;) {
    if (unheld_) {
      if (unheld_->ended || atEnd_) return TakeUnheldLine();
    } else {
      const std::size_t newline = text_.find('\n', scanFrom_);
      if (newline != std::string::npos) return TakeLine(newline, newline + 1);
      scanFrom_ = text_.size();
      if (atEnd_) {
        if (lineStart_ == text_.size()) return std::nullopt;
        return TakeLine(text_.size(), text_.size());
      }
    }
    ReadMore();
  }
}

void LineReader::DecideEncoding() {
  while (encoding_ == Encoding::kUndecided && !atEnd_) ReadMore();
}

[[gnu::noinline]] void LineReader::FindNul(std::size_t from) {
  nextNul_ = text_.find('\0', from);
}

LineReader::Line LineReader::TakeUnheldLine() {
  const Line line{.text = std::string_view("", 0),
                  .endedByCrlf = unheld_->endedByCrlf,
                  .number = ++lineNumber_,
                  .unheldBytes = unheld_->bytes};
  unheld_.reset();
  return line;
}

void LineReader::ReadMore() {
  text_.erase(0, lineStart_);
  scanFrom_ -= lineStart_;
  if (nextNul_ != std::string::npos) nextNul_ -= lineStart_;
  lineStart_ = 0;
  if (beforeWaiting_) beforeWaiting_();
  const std::string_view chunk = ReadChunk();
  if (chunk.empty()) atEnd_ = true;
  bytesRead_ += chunk.size();
  Accept(chunk);
}

// At least one byte, waiting for it if need be, and then only what the
// source holds already: never waits for a second byte.
std::string_view LineReader::ReadChunk() {
  using Traits = std::streambuf::traits_type;
  try {
    if (Traits::eq_int_type(source_->sgetc(), Traits::eof())) return {};
    const std::streamsize available = source_->in_avail();
    const auto size = std::clamp<std::streamsize>(available, 1, kChunkBytes);
    chunk_.resize(static_cast<std::size_t>(size));
    chunk_.resize(static_cast<std::size_t>(source_->sgetn(chunk_.data(), size)));
    return chunk_;
  } catch (...) {
    // A stream buffer reports a device that fails by throwing; the lines
    // read so far stand, and the caller hears of the failure.
    failed_ = true;
    return {};
  }
}

void LineReader::Accept(std::string_view bytes) {
  if (encoding_ != Encoding::kUndecided) {
    AppendDecoded(bytes);
    return;
  }
  head_.append(bytes);
  if (!atEnd_ && CouldBecomeAMark(head_)) return;
  std::string_view rest = head_;
  if (rest.starts_with(kUtf8Mark)) {
    encoding_ = Encoding::kBytes;
    mark_ = kUtf8Mark;
  } else if (rest.starts_with(kUtf16LittleEndianMark)) {
    encoding_ = Encoding::kUtf16LittleEndian;
    mark_ = kUtf16LittleEndianMark;
  } else if (rest.starts_with(kUtf16BigEndianMark)) {
    encoding_ = Encoding::kUtf16BigEndian;
    mark_ = kUtf16BigEndianMark;
  } else {
    encoding_ = Encoding::kBytes;
  }
  rest.remove_prefix(mark_.size());
  AppendDecoded(rest);
  head_.clear();
}

void LineReader::AppendDecoded(std::string_view bytes) {
  Keep(encoding_ == Encoding::kBytes ? bytes : DecodeUtf16(bytes));
}

std::string_view LineReader::DecodeUtf16(std::string_view bytes) {
  decoded_.clear();
  const bool bigEndian = encoding_ == Encoding::kUtf16BigEndian;
  std::size_t index = 0;
  if (oddByte_ && !bytes.empty()) {
    AppendUnitAsUtf8(decoded_, Utf16Unit(*oddByte_, bytes[0], bigEndian));
    oddByte_.reset();
    index = 1;
  }
  for (; index + 1 < bytes.size(); index += 2) {
    AppendUnitAsUtf8(decoded_, Utf16Unit(bytes[index], bytes[index + 1], bigEndian));
  }
  if (index < bytes.size()) oddByte_ = bytes[index];
  if (atEnd_ && oddByte_) {
    AppendUnitAsUtf8(decoded_, u'\uFFFD');
    oddByte_.reset();
  }
  return decoded_;
}

// Adds decoded bytes to the lines; when memory runs out, the line being read
// is given up and skipped to its newline, so that the lines after it are
// still converted.
void LineReader::Keep(std::string_view decoded) {
  if (!unheld_) {
    try {
      const std::size_t kept = text_.size();
      text_.append(decoded);  // unchanged if it throws
      if (nextNul_ == std::string::npos) FindNul(kept);
      return;
    } catch (const std::bad_alloc&) {
      // Only the line being read is in text_ (ReadMore dropped the rest).
      unheld_ = UnheldLine{.bytes = text_.size(), .lastByteWasCr = text_.ends_with('\r')};
      text_.clear();
      text_.shrink_to_fit();
      scanFrom_ = 0;
      nextNul_ = std::string::npos;
    }
  }
  Skip(decoded);
}

void LineReader::Skip(std::string_view decoded) {
  const std::size_t newline = decoded.find('\n');
  if (newline == std::string_view::npos) {
    unheld_->bytes += decoded.size();
    if (!decoded.empty()) unheld_->lastByteWasCr = decoded.back() == '\r';
    return;
  }
  const bool endedByCr = newline > 0 ? decoded[newline - 1] == '\r' : unheld_->lastByteWasCr;
  unheld_->bytes += newline;
  if (endedByCr) --unheld_->bytes;
  unheld_->endedByCrlf = endedByCr;
  unheld_->ended = true;
  // The lines after it, at most a chunk: one too long again is skipped in
  // turn by Keep.
  text_.assign(decoded.substr(newline + 1));
  FindNul(0);
}

}  // namespace zqw::zqwfmt
