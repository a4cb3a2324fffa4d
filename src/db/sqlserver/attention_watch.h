#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "db/statement_limits.h"

// Gives a server that leaves an attention unanswered the time its limits
// allow (an interrupt's short grace; for a stop of the driver's own, as long
// as data keeps coming), then shuts the connection's socket, so that the
// library's wait (which looks again only once a second) ends at once and the
// handle is dead. Started and finished by the thread inside the call, which
// also began the limits (its wait for a processor is left out of the time);
// the socket is shut only before Finish, while the handle, and so the
// descriptor, is still open.
class AttentionWatch {
 public:
  ~AttentionWatch() { Finish(); }

  // Nothing when a watch runs already or fd is not open.
  void Start(int fd, std::unique_ptr<StatementLimits> limits);
  void Finish();
  // A watch runs and has not given the server up.
  bool Watching() const;
  // The socket was shut since the last Start.
  bool GaveUp() const;

 private:
  void Watch(int fd, StatementLimits& limits);

  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable finishedCv_;
  bool finished_ = false;
  bool running_ = false;
  bool gaveUp_ = false;
};
