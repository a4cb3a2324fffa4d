#pragma once
// What this process holds in memory (/proc/self/status), and what a piece of
// work adds to it at its peak and after it, measured in a child of its own.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "support/child_process.h"

namespace testsupport {

// VmRSS, VmHWM or another size of this process's status, in kB; -1 when absent.
inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

struct MemoryGrowth {
  double peakMiB = -1;   // the resident size's peak during the work, over the size before it
  double afterMiB = -1;  // the resident size after the work, over the size before it
};

// Runs work in a forked child whose peak is reset to its size first.
inline MemoryGrowth MeasureMemoryGrowth(const std::function<void()>& work) {
  const ChildOutcome outcome = RunInChild([&] {
    const long before = StatusKb("VmRSS");
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    work();
    return std::to_string(StatusKb("VmHWM") - before) + " " + std::to_string(StatusKb("VmRSS") - before);
  });
  MemoryGrowth growth;
  long peak = 0;
  long after = 0;
  if (outcome.exitCode == 0 && std::sscanf(outcome.output.c_str(), "%ld %ld", &peak, &after) == 2) {
    growth.peakMiB = static_cast<double>(peak) / 1024;
    growth.afterMiB = static_cast<double>(after) / 1024;
  }
  return growth;
}

}  // namespace testsupport
