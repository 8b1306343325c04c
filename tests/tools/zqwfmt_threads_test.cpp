// zqwfmt converting on several threads gives, byte for byte, what it gives
// on one: run in-process against the built plug-in over logs that put what
// matters where blocks of lines begin and end.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "staged_library.h"
#include "zqwfmt.h"
#include "zqwfmt_outcome.h"

namespace zqw::test {
namespace {

using zqwfmt::RunZqwfmt;
using namespace std::string_literals;

// Standard input handed out in pieces of uneven sizes, each piece once the
// last is used up and with nothing more said to be there, as from a pipe:
// every piece's end is a place where zqwfmt writes out before it reads on.
class Pieces : public std::streambuf {
 public:
  explicit Pieces(std::string bytes) : bytes_(std::move(bytes)) {}

 protected:
  int_type underflow() override {
    // One round of these sizes is 99670 bytes. The odd sizes put cuts inside lines, and the first
    // piece of 1 byte splits a UTF-16 or UTF-8 mark at the start of a log.
    static constexpr std::size_t kSizes[] = {1, 2, 4093, 3, 65537, 17, 30011, 6};
    if (next_ == bytes_.size()) return traits_type::eof();
    // The last piece is cut down to what is left, so next_ lands exactly on the size and the
    // following call reports the end of input.
    const std::size_t size = std::min(kSizes[piece_++ % std::size(kSizes)], bytes_.size() - next_);
    char* const begin = bytes_.data() + next_;
    next_ += size;
    // The get area points straight into bytes_ without a copy, so bytes_ must not change while the
    // stream is read.
    setg(begin, begin, begin + size);
    // Going through to_int_type keeps a first byte of 0xFF, as in the UTF-16 log, from being taken
    // for eof().
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
  std::size_t piece_ = 0;
};

enum class Source { kWhole, kPieces };

Outcome RunWithJobs(std::vector<std::string_view> args, std::string_view jobs,
                    const std::string& input, Source source) {
  // The options go in front so that the operands of each case stay last. args is a copy, so the
  // caller can pass the same list again with another number of jobs.
  args.insert(args.begin(), {"--jobs", jobs});
  std::istringstream whole(input);
  Pieces pieces(input);
  std::istream piecewise(&pieces);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunZqwfmt(
      args, source == Source::kWhole ? static_cast<std::istream&>(whole) : piecewise, out, err);
  return {status, out.str(), err.str()};
}

// Four upper-case hex digits: 10 gives "000A". The remainder keeps larger numbers to four digits,
// so 65536 starts again at "0000" and digits never overflows.
std::string Hex4(std::size_t number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04zX", number % 65536);
  return digits;
}

// `count` lines, the i-th `line(i, atEdge)` and ended by `end`; `atEdge`
// when the line begins within 16 bytes of a multiple of 64 KiB after the
// first, where blocks of lines end.
std::string Log(std::size_t count, std::string_view end,
                const std::function<std::string(std::size_t, bool)>& line) {
  std::string log;
  for (std::size_t index = 0; index < count; ++index) {
    // Adding 16 first lets one comparison cover both sides of a multiple: sizes 65520 to 65551
    // give 0 to 31 and count as the edge, 65552 gives 32 and does not. The start of the log would
    // pass this test too (16 < 32), hence the lower bound on the size below.
    const std::size_t intoBlock = (log.size() + 16) % 65536;
    log += line(index, log.size() >= 65536 - 16 && intoBlock < 32);
    log += end;
  }
  return log;
}

// Mostly converted values, with refused ones (too short, empty) among them,
// and always at the edge of a block.
std::string Value(std::size_t index, bool atEdge) {
  // The edge is tested first, so a line there is refused whatever its index. Elsewhere index 5
  // gives "0A0", index 6 gives "0006" and index 7 gives an empty line.
  if (atEdge || index % 97 == 5) return "0A0";
  if (index % 1013 == 7) return "";
  return Hex4(index);
}

// Puts the byte order mark FF FE first and a zero high byte after each character, which is right
// for ASCII input alone.
std::string Utf16LittleEndianOf(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char byte : ascii) {
    bytes += byte;
    bytes += '\0';
  }
  return bytes;
}

struct LogCase {
  std::string name;
  // Views of string literals in LogCases(), so they stay valid after it returns.
  std::vector<std::string_view> args;
  std::string log;
  // The status expected with one job; the runs with more jobs are then compared with that run.
  int status;
  std::string shownInMessages;  // what shows that the log tests what it is named for
};

std::vector<LogCase> LogCases() {
  const std::string values = Log(60000, "\n", Value);
  const std::vector<std::string_view> convertValues{"API_XX_XX", "-"};
  std::string longLine = Log(30000, "\n", Value);
  // Inserted just after the first line end past the middle, so that it is a line of its own. At
  // 150000 bytes it is longer than two blocks of 64 KiB.
  longLine.insert(longLine.find('\n', longLine.size() / 2) + 1, std::string(150000, '7') + "\n");
  std::string withNul = Log(30000, "\n", [](std::size_t index, bool atEdge) {
    // The s suffix keeps all four characters; as a plain C string the value would end at the NUL,
    // after "0A".
    return index % 501 == 9 ? "0A\0B"s : Value(index, atEdge);
  });
  // Cycles through the forms a second column can take: quoted with a quoted neighbour that holds a
  // comma and doubled quotes, empty, plain after a quoted comma in the first column, too short,
  // and opened by a quote that is not closed. Index 2 gives "2,x",FF64, where the second column is
  // FF64.
  const auto csvLine = [](std::size_t index, bool atEdge) -> std::string {
    const std::string number = std::to_string(index);
    if (atEdge || index % 777 == 0) return number;  // no second column
    switch (index % 5) {
      case 0:
        return number + ",\"" + Hex4(index) + "\",\"a, \"\"b\"\"\"";
      case 1:
        return number + ",,empty";
      case 2:
        return "\"" + number + ",x\",FF64,";
      case 3:
        return number + ",0A0";
      default:
        return number + ",\"0C0D";  // not closed
    }
  };
  return {
      {"a log with more refusals than messages shown", convertValues, values, 1,
       "further refused values are not shown"},
      {"every message shown",
       {"--max-errors", "0", "API_XX_XX", "-"},
       values,
       1,
       "line 59952: API_XX_XX refused \"0A0\""},
      {"the limit reached in a later block",
       {"--max-errors", "600", "API_XX_XX", "-"},
       values,
       1,
       "(--max-errors 600;"},
      {"CRLF line ends and a last line without one",
       {"--max-errors", "0", "API_XX_XX", "-"},
       Log(60000, "\r\n", Value) + "0C0",
       1,
       "line 60001: API_XX_XX refused \"0C0\""},
      {"CRLF kept in a column",
       {"-c", "1", "API_XX_XX", "-"},
       Log(60000, "\r\n", Value) + "0C0D",
       1,
       "column 1 (API_XX_XX): "},
      {"a refused line longer than a block",
       {"--max-errors", "0", "API_XX_XX", "-"},
       longLine,
       1,
       "(150000 bytes)"},
      {"NUL bytes in lines",
       {"--max-errors", "0", "API_XX_XX", "-"},
       withNul,
       1,
       "it holds a NUL byte"},
      {"the early stop", convertValues, Log(5000, "\n", [](std::size_t, bool) { return "0A0"s; }),
       2, "stopped: the first 1000 values"},
      {"the last value before an early stop converted",
       {"--max-errors", "0", "API_XX_XX", "-"},
       Log(30000, "\n",
           [](std::size_t index, bool atEdge) {
             // The first 998 values are refused and the 999th converts, so the first 1000 are not
             // all refused. The run therefore goes on to the end and sums up all 30000 values,
             // where the case before this one stops with status 2.
             return index == 998 ? "0A0B"s : index < 998 ? "0A0"s : Value(index, atEdge);
           }),
       1,
       " of 30000 values refused"},
      {"a UTF-16 log",
       {"--max-errors", "0", "API_XX_XX", "-"},
       Utf16LittleEndianOf(Log(40000, "\r\n", Value)),
       1,
       "line 39970: API_XX_XX refused"},
      {"a UTF-8 mark", convertValues, "\xEF\xBB\xBF" + values, 1, "values refused"},
      {"a CSV column with quotes",
       {"--max-errors", "0", "-c", "2", "API_XX_XX", "-"},
       Log(40000, "\n",
           [&](std::size_t index, bool atEdge) {
             // Lines with an odd index end in CRLF and the others in LF, so both ends occur in one
             // log, also after a quote left open (index 9 against index 4).
             return csvLine(index, atEdge) + (index % 2 != 0 ? "\r" : "");
           }),
       1,
       "is not closed"},
      {"several columns",
       {"-c", "1=API_XX_XX", "-c", "3=API_XX_XX", "-"},
       Log(40000, "\n",
           [](std::size_t index, bool atEdge) {
             // The first column is always four hex digits, while the third can be refused, so one
             // line can hold both a converted and a refused value.
             return Hex4(index) + ",x," + Value(index, atEdge) + ",y";
           }),
       1,
       "column 3 (API_XX_XX): "},
  };
}

TEST(ZqwfmtThreads, EveryLogComesOutAsOnOneThread) {
  for (const LogCase& log : LogCases()) {
    for (const Source source : {Source::kWhole, Source::kPieces}) {
      const std::string name = log.name + (source == Source::kWhole ? "" : ", read in pieces");
      const Outcome one = RunWithJobs(log.args, "1", log.log, source);
      // These two checks prove that the log reaches the behaviour it is named for; without them,
      // runs that all went wrong alike would still compare equal. A failure here ends the whole
      // test, later logs included.
      ASSERT_EQ(one.status, log.status) << name << "\n" << one.err.substr(0, 2000);
      ASSERT_NE(one.err.find(log.shownInMessages), std::string::npos) << name << "\n"
                                                                      << one.err.substr(0, 2000);
      for (const std::string_view jobs : {"2", "5"}) {
        const Outcome several = RunWithJobs(log.args, jobs, log.log, source);
        EXPECT_EQ(several.status, one.status) << name << ", -j " << jobs;
        // Compared as a plain bool, since EXPECT_EQ would print both outputs, tens of thousands of
        // lines long, on a mismatch.
        EXPECT_TRUE(several.out == one.out) << name << ", -j " << jobs << ": standard output";
        EXPECT_EQ(several.err, one.err) << name << ", -j " << jobs;
      }
    }
  }
}

TEST(ZqwfmtThreads, EachLogOfSeveralKeepsItsHeaderNameAndLineNumbers) {
  const host::TemporaryFolder folder;
  std::vector<std::string> paths;
  for (const std::string_view name : {"first.csv", "second.csv"}) {
    const auto path = (folder.path() / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before zqwfmt opens it. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary)
        << "time;value\n"
        << Log(30000, "\n", [](std::size_t index, bool atEdge) {
             return std::to_string(index) + ";" + Value(index, atEdge);
           });
    paths.push_back(path);
  }
  // The views of paths[0] and paths[1] borrow from the vector, so it must be complete by now and
  // stay unchanged until the last run.
  const std::vector<std::string_view> args{
      "--max-errors", "0",      "--header", "-s",     ";",        "-c", "2",
      "--input",      paths[0], "--input",  paths[1], "API_XX_XX"};
  const Outcome one = RunWithJobs(args, "1", "", Source::kWhole);
  ASSERT_EQ(one.status, zqwfmt::kSomeRefused) << one.err;
  ASSERT_NE(one.err.find("second.csv: line 7: "), std::string::npos) << one.err;
  ASSERT_TRUE(one.out.starts_with("time;value\n"));
  EXPECT_EQ(RunWithJobs(args, "4", "", Source::kWhole), one);
}

// Standard input as a live log: lines that another thread writes, a read
// waiting until there is one.
class LiveLog : public std::streambuf {
 public:
  void Write(std::string_view line) {
    const std::lock_guard lock(mutex_);
    written_ += line;
    wrote_.notify_all();
  }
  // Without this call a reader that has used up the lines would wait forever.
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    wrote_.notify_all();
  }

 protected:
  int_type underflow() override {
    std::unique_lock lock(mutex_);
    wrote_.wait(lock, [this] { return !written_.empty() || closed_; });
    // What is still unread is handed out before the end is reported, so lines written just before
    // Close() are not lost.
    if (written_.empty()) return traits_type::eof();
    // The reader gets a buffer of its own: Write() may then grow written_ while the get area, used
    // outside the lock, stays valid. The clear() that follows is needed because a moved-from
    // string has unspecified contents.
    reading_ = std::move(written_);
    written_.clear();
    setg(reading_.data(), reading_.data(), reading_.data() + reading_.size());
    return traits_type::to_int_type(reading_.front());
  }

 private:
  std::mutex mutex_;
  std::condition_variable wrote_;
  std::string written_;  // not yet read
  std::string reading_;
  bool closed_ = false;
};

// A standard stream whose flushed bytes another thread may wait for.
class WatchedOutput : public std::stringbuf {
 public:
  // Whether the bytes flushed by then hold `expected`, waiting at most
  // `deadline` for them.
  bool FlushedWithin(std::string_view expected, std::chrono::seconds deadline) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so bytes flushed earlier count, and an empty
    // `expected` is found at once.
    return flushedChanged_.wait_for(lock, deadline,
                                    [&] { return flushed_.find(expected) != std::string::npos; });
  }

 protected:
  int sync() override {
    const std::lock_guard lock(mutex_);
    // Takes a copy of everything written so far. The waiting thread looks at this copy under the
    // lock and not at the stream's own buffer, so bytes that were written but not flushed do not
    // count.
    flushed_ = str();
    flushedChanged_.notify_all();
    return 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable flushedChanged_;
  std::string flushed_;
};

TEST(ZqwfmtThreads, EachLineOfALiveLogComesBackBeforeTheNextIsWritten) {
  // Each output is all that standard output should hold by then, not just the new line. The
  // refused third value leaves an empty line, and the CRLF of the fourth comes out as LF.
  const struct {
    std::string_view line;
    std::string_view output;
    std::string_view message;  // "" for none
  } lines[] = {{"0A0B\n", "10.11\n", ""},
               {"0C0D\n", "10.11\n12.13\n", ""},
               {"0A0\n", "10.11\n12.13\n\n", "line 3: API_XX_XX refused \"0A0\""},
               {"0E0F\r\n", "10.11\n12.13\n\n14.15\n", ""}};
  LiveLog log;
  WatchedOutput output;
  WatchedOutput messages;
  std::vector<std::string> late;
  std::thread writer([&] {
    for (const auto& [line, expected, message] : lines) {
      log.Write(line);
      constexpr std::chrono::seconds kDeadline{10};
      // A line that comes back late is noted and the loop goes on, so that Close() is still
      // reached and RunZqwfmt can finish instead of hanging the test.
      if (!output.FlushedWithin(expected, kDeadline) ||
          !messages.FlushedWithin(message, kDeadline)) {
        late.emplace_back(line);
      }
    }
    log.Close();
  });
  std::istream in(&log);
  std::ostream out(&output);
  std::ostream err(&messages);
  const std::vector<std::string_view> args{"--jobs", "4", "API_XX_XX", "-"};
  const int status = RunZqwfmt(args, in, out, err);
  // Must come before `late` is read, as the writer fills it without a lock, and before the streams
  // it uses are destroyed.
  writer.join();
  EXPECT_EQ(status, zqwfmt::kSomeRefused);
  EXPECT_EQ(late, std::vector<std::string>{}) << "lines whose outputs did not come back in time";
  EXPECT_EQ(output.str(), lines[3].output);
}

}  // namespace
}  // namespace zqw::test
