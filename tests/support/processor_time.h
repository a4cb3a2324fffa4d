#pragma once
// The processor time this process has used, for tests that bound work rather
// than the time a busy machine takes to do it.

#include <time.h>

namespace testsupport {

inline double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace testsupport
