#pragma once

// Runs a program as a process of its own and collects its standard output,
// for hosts whose end (an exit, a crash, a lost last line) is what a test
// looks at. started_program_posix.cpp and started_program_win32.cpp start it.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zqw::test {

// How a program ended, and what it wrote on its standard output.
struct ProgramEnd {
  bool succeeded = false;  // exited with 0
  std::string how;         // "exited with 3", "ended by signal 11", ...
  std::string output;
};

// A program started with its standard output into a pipe, its standard
// error the test's own. Ended and waited for on destruction if Finish was
// not called.
class StartedProgram {
 public:
  // `command` is the program's file and its arguments; on Windows no
  // argument may hold a double quote.
  explicit StartedProgram(const std::vector<std::string>& command);
  ~StartedProgram();
  StartedProgram(StartedProgram&& other) noexcept;
  StartedProgram& operator=(StartedProgram&&) = delete;
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Reads the output to its end, then waits for the program for at most
  // `timeout` before ending it.
  ProgramEnd Finish(std::chrono::milliseconds timeout);

 private:
  struct Process;
  std::unique_ptr<Process> process_;
};

}  // namespace zqw::test
