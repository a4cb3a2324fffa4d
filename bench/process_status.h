#pragma once
// Sizes of this process from /proc/self/status, which the benches print.

#include <cstdlib>
#include <fstream>
#include <string>

namespace benchstatus {

// VmRSS, VmHWM or another size of the status, in kB; -1 when absent.
inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

// The process's peak resident size, in MB of 1,024 kB.
inline double PeakResidentMb() { return StatusKb("VmHWM") / 1024.0; }

}  // namespace benchstatus
