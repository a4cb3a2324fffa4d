#pragma once
// The processor time this process has used, for tests that bound work rather
// than the time a busy machine takes to do it.

#include <time.h>

namespace testsupport {

// Bounds of processor time are set for the optimised build; the address
// sanitizer's build does the same work some times slower (its checks of
// every access, its allocator), and more so on a loaded machine.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kProcessorTimeScale = 4;
#else
inline constexpr double kProcessorTimeScale = 1;
#endif

inline double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace testsupport
