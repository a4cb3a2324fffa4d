#pragma once

#include <chrono>
#include <functional>

// Waiting on a driver's socket without ever waiting past a limit or missing a
// cancel: poll() in short slices, asking `stop` between them.

using DbClock = std::chrono::steady_clock;

// No limit.
inline constexpr DbClock::time_point kNoDbLimit = DbClock::time_point::max();

// The longest single poll(), so a cancel flag that nothing signals is seen soon.
inline constexpr std::chrono::milliseconds kSocketWaitSlice{25};

enum class SocketWaitEnd {
  Ready,    // an event of `events`, or an error or hang-up, on the socket
  Limit,    // the limit passed first
  Stopped,  // stop() said so first
};

// Waits for POLLIN/POLLOUT events on fd. A negative fd is Ready at once (the
// library then finds its own error). stop may be empty.
SocketWaitEnd WaitForSocket(int fd, short events, DbClock::time_point limit, const std::function<bool()>& stop);

// Whether fd has one of `events` (or an error or hang-up) now, without
// waiting. A wait may end at its limit without a last look; before a server
// is taken for silent, this one is had.
bool SocketReadyNow(int fd, short events);

// How long the socket has had nothing new for its reader: zero while received
// data waits to be read or when the system cannot tell, else the time since
// data last came.
DbClock::duration SocketQuietTime(int fd);

// The earlier of two limits.
inline DbClock::time_point EarlierLimit(DbClock::time_point a, DbClock::time_point b) { return a < b ? a : b; }
