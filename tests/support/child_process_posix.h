#pragma once

// Runs a piece of a test in a child process of its own, forked from the test,
// so that a call that never returns fails the test instead of hanging it, and
// a child can be forked at a chosen moment of what the parent does.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <ostream>

namespace zqw::test {

// How a child ended.
struct ChildEnd {
  bool exited = false;  // by _exit, with exitCode
  int exitCode = -1;
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // still running at the deadline, then killed

  bool Succeeded() const { return exited && exitCode == 0; }
  friend std::ostream& operator<<(std::ostream& out, const ChildEnd& end);
};

// Forks a child that runs `body` and ends with its result as exit code,
// without running the parent's exit handlers. Returns the child's id.
pid_t ForkChild(const std::function<int()>& body);

// Waits for child `child` until `timeout` has passed, then kills it.
ChildEnd WaitForChild(pid_t child, std::chrono::milliseconds timeout);

// ForkChild and WaitForChild in one.
ChildEnd RunInChild(const std::function<int()>& body, std::chrono::milliseconds timeout);

}  // namespace zqw::test
