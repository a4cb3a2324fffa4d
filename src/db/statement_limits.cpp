#include "db/statement_limits.h"

#include <utility>

#include "platform/processor_wait.h"

namespace {

// The figure costs a file read: while a stop is overdue on the wall clock it
// is read again at most this often, so a verdict may come this much early.
constexpr std::chrono::milliseconds kProcessorWaitReadEvery{25};

DbClock::duration ProcessorWaitOf(int threadId) {
  return std::chrono::duration_cast<DbClock::duration>(platform::ProcessorWait(threadId));
}

}  // namespace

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
      const DbClock::time_point now = DbClock::now();
      ReadProcessorWait(now, true);
      stopLongest_ = EarlierLimit(stopLongest_, OwnNow(now) + kInterruptGrace);
      stopCap_ = EarlierLimit(stopCap_, now + kMostStretch * kInterruptGrace);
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
  threadId_ = platform::CurrentThreadId();
  waitAtStop_ = ProcessorWaitOf(threadId_);
  processorWait_ = {};
  stopStart_ = DbClock::now();
  waitReadAt_ = stopStart_;
  lastActivity_ = stopStart_;
  const std::chrono::milliseconds time = interrupt ? kInterruptGrace : kStopLongest;
  stopLongest_ = stopStart_ + time;
  stopCap_ = stopStart_ + kMostStretch * time;
}

void StatementLimits::ReadProcessorWait(DbClock::time_point now, bool force) {
  if (!force && now - waitReadAt_ < kProcessorWaitReadEvery) return;
  const DbClock::duration waited = ProcessorWaitOf(threadId_) - waitAtStop_;
  if (waited > processorWait_) processorWait_ = waited;
  waitReadAt_ = now;
}

void StatementLimits::NoteActivity() {
  if (stopping_) lastActivity_ = DbClock::now();
}

bool StatementLimits::StopOverdue() {
  if (!stopping_) return false;
  const DbClock::time_point now = DbClock::now();
  if (now >= stopCap_) return true;
  if (OwnNow(now) < stopLongest_) return false;
  ReadProcessorWait(now, false);
  return OwnNow(now) >= stopLongest_;
}

bool StatementLimits::StopExpired() {
  if (!stopping_) return false;
  if (StopOverdue()) return true;
  return !interrupted_ && DbClock::now() >= lastActivity_ + kStopQuiet;
}

DbClock::time_point StatementLimits::WaitLimit() const {
  if (!stopping_) return deadline_;
  // The wait read last is at most the real one, so this wakes in time.
  const DbClock::time_point longest = EarlierLimit(stopLongest_ + processorWait_, stopCap_);
  if (interrupted_) return longest;
  return EarlierLimit(EarlierLimit(longest, lastActivity_ + kStopQuiet), deadline_);
}
