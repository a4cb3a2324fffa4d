#include "platform/processor_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

namespace platform {

int CurrentThreadId() { return static_cast<int>(gettid()); }

std::chrono::nanoseconds ProcessorWait(int threadId) {
  // The scheduler's figures: time on a processor, time waiting in a run
  // queue, time slices, all in nanoseconds.
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%d/schedstat", threadId);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[128];
  const ssize_t got = read(fd, text, sizeof(text) - 1);
  close(fd);
  if (got <= 0) return {};
  const char* end = text + got;
  const char* p = text;
  while (p < end && *p != ' ') ++p;  // past the time on a processor
  while (p < end && *p == ' ') ++p;
  long long waited = 0;
  const auto [stop, ec] = std::from_chars(p, end, waited);
  if (ec != std::errc() || stop == p || waited < 0) return {};
  return std::chrono::nanoseconds(waited);
}

}  // namespace platform
