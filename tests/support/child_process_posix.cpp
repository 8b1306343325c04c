/*
 * Forks a child to run a piece of a test, then polls until it ends or its time is up. The id that
 * ForkChild returns goes to WaitForChild, which reaps the child and turns its wait status into a
 * ChildEnd; RunInChild chains the two.
 */
#include "child_process_posix.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace zqw::test {

std::ostream& operator<<(std::ostream& out, const ChildEnd& end) {
  if (end.timedOut) return out << "the child did not end in time";
  if (end.exited) return out << "the child exited with " << end.exitCode;
  return out << "the child was ended by signal " << end.signal;
}

pid_t ForkChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  // _exit also leaves unflushed the stdio buffers copied from the parent, which would otherwise be
  // written twice. The parent sees the low 8 bits of the result: a body returning 256 reads as 0.
  if (child == 0) ::_exit(body());
  return child;
}

ChildEnd WaitForChild(pid_t child, std::chrono::milliseconds timeout) {
  ChildEnd end;
  // A failed fork gives -1, which waitpid would take as "any child"; the default ChildEnd returned
  // instead does not count as Succeeded().
  if (child < 0) return end;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (ended < 0) return end;
    // Checked after waitpid, so a child that has already ended is reported as such even with a
    // timeout of 0.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      end.timedOut = true;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The status holds either an exit code or a signal, so the field that does not apply keeps its
  // default, -1 or 0.
  end.exited = WIFEXITED(status);
  if (end.exited) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

ChildEnd RunInChild(const std::function<int()>& body, std::chrono::milliseconds timeout) {
  return WaitForChild(ForkChild(body), timeout);
}

}  // namespace zqw::test
