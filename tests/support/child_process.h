#pragma once
// Runs a piece of a test in a forked child, so that a signal or an exit it
// causes ends only the child, and a process-wide setting it makes (signal
// dispositions, resource limits) stays out of the test binary.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace testsupport {

struct ChildOutcome {
  bool exited = false;   // ended through exit, not by a signal
  int exitCode = -1;
  int signal = 0;        // the signal that ended it, when one did
  std::string output;    // what the function returned
};

// Called in a child: ends it with exit code 3 once it has spent far more
// processor time than its work may take, however loaded the machine or slow
// the build; the alarm stands far above that, only against a child that
// hangs without working.
inline void GuardAgainstWorkThatGoesOn(rlim_t processorSeconds, unsigned alarmSeconds) {
  std::signal(SIGXCPU, [](int) {
    constexpr char kMessage[] = "the child went on past its processor time guard\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::_Exit(3);
  });
  const rlimit cpu{processorSeconds, processorSeconds + 5};
  ::setrlimit(RLIMIT_CPU, &cpu);
  ::alarm(alarmSeconds);
}

// The child runs fn, hands its text back through a pipe and exits with 0.
inline ChildOutcome RunInChild(const std::function<std::string()>& fn) {
  ChildOutcome outcome;
  int fds[2];
  if (::pipe(fds) != 0) return outcome;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return outcome;
  }
  if (child == 0) {
    ::close(fds[0]);
    const std::string text = fn();
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(3);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    outcome.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

// RunInChild under GuardAgainstWorkThatGoesOn: a child that works on past
// seconds of processor time ends with exit code 3 instead of running on for
// minutes, however loaded the machine.
inline ChildOutcome RunInChildWithin(unsigned seconds, const std::function<std::string()>& fn) {
  return RunInChild([&] {
    GuardAgainstWorkThatGoesOn(seconds, 300 + 10 * seconds);
    return fn();
  });
}

}  // namespace testsupport
