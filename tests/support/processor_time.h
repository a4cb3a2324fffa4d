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

// The longest stretch of processor time a test lets pass between two calls
// of a heartbeat while the work copies or compares megabytes in each step (a
// formula over texts of several MiB). A stretch holds the heartbeat's
// interval (50 ms of the clock, at most as much processor time), the steps
// until the next beat (one hook interval, 16 instructions of such a formula)
// and, from the start, the texts being built. Those steps take several times
// more processor time per byte when other processes share the machine's
// memory: 0.2 s was seen on a loaded machine, where the same work alone takes
// 0.06 s. Without the beats, such work runs for the run's whole second of
// processor time, twice the bound. The sanitizer's build hardly slows the
// copies and comparisons (LuaJIT's and the C library's), only the code
// between them: its bound stays below that second too.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kMemoryWorkBeatBound = 0.8;
#else
inline constexpr double kMemoryWorkBeatBound = 0.5;
#endif

inline double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace testsupport
