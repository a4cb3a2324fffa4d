#pragma once
// Runs a piece of a test in a forked child, so that a signal or an exit it
// causes ends only the child, and a process-wide setting it makes (signal
// dispositions, resource limits) stays out of the test binary. Or one test
// of the binary in a new process of its own.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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
// With childOutput, what the child writes to its standard output and error
// comes back in the text too (a child that becomes another program).
inline ChildOutcome RunInChild(const std::function<std::string()>& fn, bool childOutput = false) {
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
    if (childOutput) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::dup2(fds[1], STDERR_FILENO);
    }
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

// Runs one test of this binary ("Suite.Name", a disabled one too) in a new
// process of this binary: a forked copy of a process that talks to a display
// cannot talk to it too, and the new process's processor time is its own.
// The alarm ends it should it go on for good. Its output is the outcome's.
inline ChildOutcome RunTestInNewProcess(const std::string& test, unsigned alarmSeconds) {
  // Made before the fork: the copy of a process with threads only execs.
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + test;
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  // The one test runs whole, with its output here rather than in a file.
  std::vector<char*> env;
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string entry = *at;
    if (entry.rfind("GTEST_OUTPUT=", 0) != 0 && entry.rfind("GTEST_TOTAL_SHARDS=", 0) != 0 &&
        entry.rfind("GTEST_SHARD_INDEX=", 0) != 0)
      env.push_back(*at);
  }
  env.push_back(nullptr);
  return RunInChild(
      [&] {
        ::alarm(alarmSeconds);
        ::execve(self.c_str(), argv, env.data());
        return "cannot start " + self + " for " + test;
      },
      true);
}

}  // namespace testsupport
