// The INI file's reading where a signal interrupts it: a read that fails with
// EINTR is made again, and an errno left at EINTR by earlier calls is no
// interruption. A read that loops for ever fails the test, through a child
// that does not end in time, instead of hanging it.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "config/ini_file.h"
#include "support/child_process_posix.h"
#include "support/file_faults_posix.h"
#include "support/staged_plugin.h"

namespace zqw {
namespace {

using namespace std::chrono_literals;

class InterruptedRead : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = host::WriteIniBeside(temporary_.path(), "[CONFIGURATION]\nDate.ErrorLabel=Lu\n");
    test::faults::WatchFile(path_);
  }

  // The value of `key`, read in a child whose result says whether it was
  // `expected`.
  test::ChildEnd ReadInChild(const char* key, const std::string& expected, bool errnoAtEintr) {
    return test::RunInChild(
        [&] {
          if (errnoAtEintr) errno = EINTR;
          const std::string value =
              platform::ReadProfileValue(path_.string(), "CONFIGURATION", key, "Undefined label");
          return value == expected ? 0 : 1;
        },
        20s);
  }

  const host::TemporaryFolder temporary_;
  std::filesystem::path path_;
};

TEST_F(InterruptedRead, OfAMissingKeyWithErrnoAlreadyAtEintrEnds) {
  const test::ChildEnd end = ReadInChild("Missing", "Undefined label", true);
  EXPECT_TRUE(end.Succeeded()) << end;
}

TEST_F(InterruptedRead, OnceIsReadAgainAndGivesTheValue) {
  test::faults::FailNextRead(EINTR);
  const test::ChildEnd end = ReadInChild("Date.ErrorLabel", "Lu", false);
  EXPECT_TRUE(end.Succeeded()) << end;
}

}  // namespace
}  // namespace zqw
