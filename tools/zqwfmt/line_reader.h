#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace zqw::zqwfmt {

// The lines of a log, read from a stream buffer as they arrive.
//
// A byte-order mark at the start is recognised: after a UTF-8 mark the bytes
// are taken as they are; UTF-16 (little or big endian, as Windows PowerShell
// writes) is given one code unit at a time in the bytes of utf16_text.h, so
// that the lines can be written back unit for unit. A last, lone byte is
// taken as U+FFFD.
class LineReader {
 public:
  enum class Encoding { kUndecided, kBytes, kUtf16LittleEndian, kUtf16BigEndian };

  struct Line {
    // Without its newline, nor a CR before it, and followed by a NUL byte, so
    // that it can be handed to the plug-in where it lies.
    std::string_view text;
    bool holdsNul = false;  // a NUL byte inside the text, which C texts cannot hold
    bool endedByCrlf = false;
    std::size_t number = 0;  // counted from 1
    // Not 0 when the line was too long to hold in memory: its length, the
    // text then being empty. The lines after it are read as usual.
    std::uint64_t unheldBytes = 0;
  };

  // `beforeWaiting` runs each time every byte read so far has been handed out
  // in lines, just before the reader asks `source` for more, which may wait
  // for a slow writer: the place to write out what those lines gave.
  LineReader(std::streambuf& source, std::function<void()> beforeWaiting);

  // Hands out the lines of `decoded`, whole lines that another reader gave
  // with NextLines(), numbered after `linesBefore`: each as that reader would
  // have handed it out itself.
  LineReader(std::string decoded, std::size_t linesBefore);

  // The whole lines read and not yet handed out, as decoded, in place of the
  // lines one by one: at least one line, reading for it if need be, and then
  // only those already read; valid until the next call. None at the end of
  // the input, once reading failed, or when the next line is one too long to
  // hold (which Next() hands out).
  struct Lines {
    std::string_view decoded;
    std::size_t count = 0;
  };
  std::optional<Lines> NextLines();

  // The next line, valid until the next call; none at the end of the input
  // or once reading failed. A last line without a newline counts; the newline
  // that ends the last line does not begin another.
  [[gnu::always_inline]] std::optional<Line> Next() {
    // A line that lies whole in the text read so far, as almost all do, is
    // handed out here, inline in the caller's loop.
    if (!unheld_) {
      const char* const from = text_.data() + scanFrom_;
      const void* newline = std::memchr(from, '\n', text_.size() - scanFrom_);
      if (newline != nullptr) {
        const auto end = static_cast<std::size_t>(static_cast<const char*>(newline) - text_.data());
        return TakeLine(end, end + 1);
      }
    }
    return NextAfterReading();
  }

  // Reads until the log's encoding is known (the first bytes, or the end),
  // without handing out a line.
  void DecideEncoding();

  bool failed() const { return failed_; }
  // How many bytes were taken from the source, byte-order mark included.
  std::uint64_t bytesRead() const { return bytesRead_; }

  // Known once DecideEncoding() or Next() has returned.
  Encoding encoding() const { return encoding_; }
  bool isUtf16() const {
    return encoding_ == Encoding::kUtf16LittleEndian || encoding_ == Encoding::kUtf16BigEndian;
  }
  // The byte-order mark the log began with, as it was read; empty if none.
  std::string_view mark() const { return mark_; }

 private:
  // A line being skipped because memory ran out while it was read.
  struct UnheldLine {
    std::uint64_t bytes = 0;
    bool ended = false;  // its newline has been read
    bool endedByCrlf = false;
    bool lastByteWasCr = false;
  };

  std::optional<Line> NextAfterReading();
  Line TakeLine(std::size_t end, std::size_t next) {
    std::size_t textEnd = end;
    const bool endedByCr = textEnd > lineStart_ && text_[textEnd - 1] == '\r';
    if (endedByCr) --textEnd;
    // The newline (or CR) has been found: its place can hold the NUL. At the
    // end of the text, the string's own terminator is there.
    const bool holdsNul = nextNul_ < textEnd;
    text_[textEnd] = '\0';
    const std::string_view text(text_.data() + lineStart_, textEnd - lineStart_);
    lineStart_ = next;
    scanFrom_ = next;
    if (nextNul_ < next) FindNul(next);
    return {.text = text,
            .holdsNul = holdsNul,
            .endedByCrlf = endedByCr && end < text_.size(),
            .number = ++lineNumber_};
  }
  Lines TakeLines(std::size_t end);
  Line TakeUnheldLine();
  void ReadMore();
  std::string_view ReadChunk();
  void Accept(std::string_view bytes);
  void AppendDecoded(std::string_view bytes);
  std::string_view DecodeUtf16(std::string_view bytes);
  void Keep(std::string_view decoded);
  void Skip(std::string_view decoded);
  void FindNul(std::size_t from);

  std::streambuf* source_ = nullptr;  // none when the lines were given decoded
  std::function<void()> beforeWaiting_;
  std::string chunk_;    // the bytes of the last read, as read
  std::string head_;     // the first bytes, until they show whether a mark begins them
  std::string decoded_;  // a chunk of UTF-16 in the bytes of utf16_text.h
  std::string text_;     // decoded bytes: the current line and what follows
  std::optional<UnheldLine> unheld_;
  // The first NUL byte of the input in text_ from lineStart_ on, or npos:
  // each block of input is searched once, not each line.
  std::size_t nextNul_ = std::string::npos;
  std::size_t lineStart_ = 0;  // in text_
  std::size_t scanFrom_ = 0;   // where to look for the next newline
  std::size_t lineNumber_ = 0;
  std::uint64_t bytesRead_ = 0;
  Encoding encoding_ = Encoding::kUndecided;
  std::string_view mark_;
  std::optional<char> oddByte_;  // the first half of a UTF-16 unit
  bool atEnd_ = false;
  bool failed_ = false;
};

}  // namespace zqw::zqwfmt
