#include <spawn.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "child_process_posix.h"
#include "started_program.h"

extern char** environ;

namespace zqw::test {

struct StartedProgram::Process {
  pid_t pid = -1;
  int output = -1;
};

StartedProgram::StartedProgram(const std::vector<std::string>& command)
    : process_(std::make_unique<Process>()) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<char*> arguments;
  for (const std::string& word : command) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  if (posix_spawnp(&process_->pid, arguments.front(), &actions, nullptr, arguments.data(),
                   environ) != 0) {
    process_->pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  process_->output = pipeEnds[0];
}

StartedProgram::StartedProgram(StartedProgram&& other) noexcept = default;

StartedProgram::~StartedProgram() {
  if (process_ != nullptr && process_->output >= 0) Finish(std::chrono::milliseconds(0));
}

ProgramEnd StartedProgram::Finish(std::chrono::milliseconds timeout) {
  ProgramEnd end;
  // Read while waiting, so that a program that hangs with its output open is
  // still ended at the deadline, which closes the pipe.
  std::thread reader([&end, output = process_->output] {
    char block[4096];
    for (ssize_t count = 0; output >= 0 && (count = ::read(output, block, sizeof block)) > 0;) {
      end.output.append(block, static_cast<std::size_t>(count));
    }
  });
  if (process_->pid < 0) {
    end.how = "the program did not start";
  } else {
    const ChildEnd child = WaitForChild(process_->pid, timeout);
    end.succeeded = child.Succeeded();
    std::ostringstream how;
    how << child;
    end.how = how.str();
  }
  reader.join();
  if (process_->output >= 0) ::close(process_->output);
  process_->pid = process_->output = -1;
  return end;
}

}  // namespace zqw::test
