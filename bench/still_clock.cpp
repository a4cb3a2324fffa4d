// Loaded with LD_PRELOAD into a bench run under callgrind: the coarse
// monotonic clock stands still, so that the formula hook's pacing (which
// follows that clock) is the same in every run, and instruction counts of
// two builds compare to the instruction. Every other clock runs as ever.
#include <dlfcn.h>
#include <time.h>

extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
  if (clock == CLOCK_MONOTONIC_COARSE) {
    now->tv_sec = 1000;
    now->tv_nsec = 0;
    return 0;
  }
  using Real = int (*)(clockid_t, struct timespec*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real(clock, now);
}
