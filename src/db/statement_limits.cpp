#include "db/statement_limits.h"

#include <utility>

StatementLimits::StatementLimits(DbClock::time_point deadline, std::function<bool()> cancelWanted)
    : deadline_(deadline), cancelWanted_(std::move(cancelWanted)) {
  stopPredicate_ = [this] { return !interrupted_ && cancelWanted_ && cancelWanted_(); };
}

bool StatementLimits::CheckInterrupt() {
  if (stopping_) {
    // A cancel or the deadline during a stop of the driver's own shortens it.
    if (!interrupted_ && ((cancelWanted_ && cancelWanted_()) ||
                          (deadline_ != kNoDbLimit && DbClock::now() >= deadline_))) {
      interrupted_ = true;
      stopLongest_ = EarlierLimit(stopLongest_, DbClock::now() + kInterruptGrace);
    }
    return false;
  }
  if (cancelWanted_ && cancelWanted_()) {
    StartStopping(true);
    return true;
  }
  if (deadline_ != kNoDbLimit && DbClock::now() >= deadline_) {
    timedOut_ = true;
    StartStopping(true);
    return true;
  }
  return false;
}

void StatementLimits::BeginStop() {
  if (!stopping_) StartStopping(false);
}

void StatementLimits::StartStopping(bool interrupt) {
  stopping_ = true;
  interrupted_ = interrupt;
  stopStart_ = DbClock::now();
  lastActivity_ = stopStart_;
  stopLongest_ = stopStart_ + (interrupt ? std::chrono::milliseconds(kInterruptGrace) : kStopLongest);
}

void StatementLimits::NoteActivity() {
  if (stopping_) lastActivity_ = DbClock::now();
}

bool StatementLimits::StopExpired() const {
  if (!stopping_) return false;
  const DbClock::time_point now = DbClock::now();
  if (now >= stopLongest_) return true;
  return !interrupted_ && now >= lastActivity_ + kStopQuiet;
}

DbClock::time_point StatementLimits::WaitLimit() const {
  if (!stopping_) return deadline_;
  if (interrupted_) return stopLongest_;
  return EarlierLimit(EarlierLimit(stopLongest_, lastActivity_ + kStopQuiet), deadline_);
}
