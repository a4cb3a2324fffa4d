#pragma once
// Drawing that might go on for good (pages whose formulas run to their
// limit) runs in a forked child, guarded by the processor time it uses, and
// hands back the times from a moment it marks to its end as the child saw
// them. Whatever drawing needs of the display must be set up before, here:
// the child must not touch it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "support/child_process.h"
#include "support/processor_time.h"

namespace rendertest {

// The moment a test counts from, on the wall clock and in the processor
// time of the child.
class DrawingClock {
 public:
  using Clock = std::chrono::steady_clock;

  void Mark() {
    at_ = Clock::now();
    processorAt_ = testsupport::ProcessorSeconds();
  }
  bool Marked() const { return at_ != Clock::time_point{}; }
  Clock::time_point At() const { return at_; }
  // "microseconds processor-microseconds" from the mark to now, in whole
  // numbers (the toolkit's locale may write a decimal comma); "-1 -1"
  // unmarked.
  std::string Since() const {
    if (!Marked()) return "-1 -1";
    const auto micro = [](double seconds) { return std::to_string(static_cast<long long>(seconds * 1e6)); };
    return micro(std::chrono::duration<double>(Clock::now() - at_).count()) + " " +
           micro(testsupport::ProcessorSeconds() - processorAt_);
  }

 private:
  Clock::time_point at_{};
  double processorAt_ = 0;
};

struct ChildDrawing {
  double seconds = -1;           // from the mark to the drawing's end
  double processorSeconds = -1;  // the child's processor time meanwhile
  std::string output;            // what the drawing returned
};

// Runs draw in a child; a child that does not exit normally fails the test.
inline ChildDrawing DrawInChild(const std::function<std::string(DrawingClock&)>& draw) {
  const testsupport::ChildOutcome outcome = testsupport::RunInChild([&] {
    // Far more than any of these drawings takes once stopped, and far less
    // than one that is never stopped.
    testsupport::GuardAgainstWorkThatGoesOn(45, 120);
    DrawingClock clock;
    const std::string output = draw(clock);
    return clock.Since() + "\n" + output;
  });
  EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  ChildDrawing drawing;
  std::istringstream lines(outcome.output);
  std::string times;
  if (std::getline(lines, times)) {
    long long micro = -1, processorMicro = -1;
    std::istringstream(times) >> micro >> processorMicro;
    drawing.seconds = static_cast<double>(micro) / 1e6;
    drawing.processorSeconds = static_cast<double>(processorMicro) / 1e6;
    drawing.output.assign(std::istreambuf_iterator<char>(lines), std::istreambuf_iterator<char>());
  }
  return drawing;
}

}  // namespace rendertest
