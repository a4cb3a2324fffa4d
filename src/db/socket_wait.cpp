/*
 * Waits on one socket with poll() in slices no longer than kSocketWaitSlice, checking stop and the
 * limit before each slice, and also gives a no-wait readiness check and how long the socket has
 * been quiet.
 */
#include "db/socket_wait.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

SocketWaitEnd WaitForSocket(int fd, short events, DbClock::time_point limit, const std::function<bool()>& stop) {
  if (fd < 0) return SocketWaitEnd::Ready;
  for (;;) {
    if (stop && stop()) return SocketWaitEnd::Stopped;
    const DbClock::time_point now = DbClock::now();
    if (now >= limit) return SocketWaitEnd::Limit;
    auto slice = kSocketWaitSlice;
    // Near the limit the slice shrinks: 7 ms left gives a 7 ms poll instead of 25.
    if (limit - now < slice) slice = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now);
    pollfd entry{fd, events, 0};
    // A slice of 0 ms would spin: wait at least 1 ms.
    const int ready = poll(&entry, 1, slice.count() > 0 ? static_cast<int>(slice.count()) : 1);
    if (ready > 0) return SocketWaitEnd::Ready;
    // An interrupted poll loops again; any other poll failure ends the wait as Ready.
    if (ready < 0 && errno != EINTR) return SocketWaitEnd::Ready;
  }
}

bool SocketReadyNow(int fd, short events) {
  if (fd < 0) return true;
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = poll(&entry, 1, 0);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;
  }
}

DbClock::duration SocketQuietTime(int fd) {
  if (fd < 0) return {};
  int unread = 0;
  if (ioctl(fd, FIONREAD, &unread) != 0 || unread > 0) return {};
  tcp_info info{};
  socklen_t size = sizeof(info);
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return {};
  return std::chrono::milliseconds(info.tcpi_last_data_recv);
}
