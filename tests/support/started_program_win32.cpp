#include <windows.h>

#include <cstdio>
#include <thread>

#include "started_program.h"

namespace zqw::test {
namespace {

// The command as one line, each word quoted, in the ANSI code page that the
// program's narrow arguments come back in.
std::wstring CommandLine(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& word : command) line += (line.empty() ? "\"" : " \"") + word + '"';
  const int length = MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, wide.data(), length);
  return wide;
}

// An exit code as Windows writes it, so that 0xC0000005 reads as a crash.
std::string DescribeExitCode(DWORD code) {
  char text[32];
  std::snprintf(text, sizeof text, code > 0xFFFF ? "0x%08lX" : "%lu",
                static_cast<unsigned long>(code));
  return std::string("the program exited with ") + text;
}

}  // namespace

struct StartedProgram::Process {
  HANDLE process = nullptr;
  HANDLE output = nullptr;
};

StartedProgram::StartedProgram(const std::vector<std::string>& command)
    : process_(std::make_unique<Process>()) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&process_->output, &writeEnd, &inheritable, 0)) {
    process_->output = nullptr;
    return;
  }
  // Only the child's end is inherited, so that the test sees the output end
  // when the child has gone.
  SetHandleInformation(process_->output, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring line = CommandLine(command);
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &started)) {
    CloseHandle(started.hThread);
    process_->process = started.hProcess;
  }
  CloseHandle(writeEnd);
}

StartedProgram::StartedProgram(StartedProgram&& other) noexcept = default;

StartedProgram::~StartedProgram() {
  if (process_ != nullptr && process_->output != nullptr) Finish(std::chrono::milliseconds(0));
}

ProgramEnd StartedProgram::Finish(std::chrono::milliseconds timeout) {
  ProgramEnd end;
  // Read while waiting, so that a program that hangs with its output open is
  // still ended at the deadline, which closes the pipe.
  std::thread reader([&end, output = process_->output] {
    char block[4096];
    DWORD count = 0;
    while (output != nullptr && ReadFile(output, block, sizeof block, &count, nullptr) &&
           count > 0) {
      end.output.append(block, count);
    }
  });
  DWORD code = 0;
  if (process_->process == nullptr) {
    end.how = "the program did not start";
  } else if (WaitForSingleObject(process_->process, static_cast<DWORD>(timeout.count())) !=
             WAIT_OBJECT_0) {
    TerminateProcess(process_->process, 1);
    WaitForSingleObject(process_->process, INFINITE);
    end.how = "the program did not end in time";
  } else if (!GetExitCodeProcess(process_->process, &code)) {
    end.how = "the program's exit code is unknown";
  } else {
    end.succeeded = code == 0;
    end.how = DescribeExitCode(code);
  }
  reader.join();
  if (process_->process != nullptr) CloseHandle(process_->process);
  if (process_->output != nullptr) CloseHandle(process_->output);
  process_->process = process_->output = nullptr;
  return end;
}

}  // namespace zqw::test
