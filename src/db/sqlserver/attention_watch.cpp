#include "db/sqlserver/attention_watch.h"

#include <sys/socket.h>

#include <system_error>

#include "db/socket_wait.h"

namespace {

// How often the watch looks at the limits and the socket.
constexpr std::chrono::milliseconds kWatchTick{25};

}  // namespace

void AttentionWatch::Start(int fd, std::unique_ptr<StatementLimits> limits) {
  if (fd < 0 || !limits || thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    finished_ = false;
    running_ = true;
    gaveUp_ = false;
  }
  try {
    thread_ = std::thread([this, fd, owned = std::move(limits)] { Watch(fd, *owned); });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> guard(mutex_);
    running_ = false;
  }
}

void AttentionWatch::Watch(int fd, StatementLimits& limits) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_) {
    // A cancel or the deadline during a stop of the driver's own shortens it.
    limits.CheckInterrupt();
    // The library reads the socket: a server that sent nothing for the quiet
    // time while nothing waits to be read has fallen silent.
    const bool silent = !limits.Interrupted() && SocketQuietTime(fd) >= StatementLimits::kStopQuiet;
    if (silent || limits.StopOverdue()) {
      shutdown(fd, SHUT_RDWR);
      gaveUp_ = true;
      break;
    }
    finishedCv_.wait_for(lock, kWatchTick, [this] { return finished_; });
  }
  running_ = false;
}

void AttentionWatch::Finish() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    finished_ = true;
  }
  finishedCv_.notify_all();
  thread_.join();
}

bool AttentionWatch::Watching() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return running_;
}

bool AttentionWatch::GaveUp() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return gaveUp_;
}
