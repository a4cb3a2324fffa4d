#pragma once

#include <functional>

#include "db/socket_wait.h"

// The limits of one statement on a network connection, for drivers that wait
// on their own sockets: the caller's deadline and cancel while it runs, and,
// once it is to stop, how long the server may take to end it before the
// driver gives the connection up.
//
// An interrupt (a cancel or the deadline) allows the server kInterruptGrace
// in all, so a time-out ends the call soon after its bound whatever the
// server does. A stop of the driver's own (a limit, the sink, a COPY) lets the
// server go on while data keeps coming: it is given up after kStopQuiet
// without a byte, or kStopLongest in all.
//
// The time in all leaves out what the calling thread spent waiting for a
// processor: on a busy machine, reading what the server sent before it
// stopped takes longer on the wall clock through no fault of the server's. A
// stop still ends by kMostStretch times its time on the wall clock.
class StatementLimits {
 public:
  static constexpr std::chrono::milliseconds kInterruptGrace{600};
  static constexpr std::chrono::milliseconds kStopQuiet{1500};
  static constexpr std::chrono::milliseconds kStopLongest{15000};
  static constexpr int kMostStretch = 4;

  // deadline may be kNoDbLimit; cancelWanted may be empty.
  StatementLimits(DbClock::time_point deadline, std::function<bool()> cancelWanted);
  StatementLimits(const StatementLimits&) = delete;
  StatementLimits& operator=(const StatementLimits&) = delete;

  // While running: true the first time the cancel or the deadline trips; the
  // statement is then stopping. False afterwards; while a stop of the driver's
  // own runs, a cancel or the deadline only shortens the server's time.
  bool CheckInterrupt();
  // The driver stops reading for a reason of its own.
  void BeginStop();

  bool Running() const { return !stopping_; }
  bool Stopping() const { return stopping_; }
  // The interrupt that stopped the statement was the deadline (else the cancel).
  bool TimedOut() const { return timedOut_; }
  bool Interrupted() const { return interrupted_; }
  DbClock::time_point StopStarted() const { return stopStart_; }

  // Data came from the server.
  void NoteActivity();
  // Stopping, and the server has had its time in all.
  bool StopOverdue();
  // Overdue, or a stop of the driver's own without a byte for kStopQuiet. Ask
  // it after a wait on the socket found nothing: a thread that was kept from
  // running must not take that for a silent server.
  bool StopExpired();
  // Where a wait must end at the latest to check the limits again.
  DbClock::time_point WaitLimit() const;
  // For WaitForSocket while running: the cancel (the deadline is WaitLimit).
  const std::function<bool()>& StopPredicate() const { return stopPredicate_; }

  // The connection was given up (its socket shut, its handle to be closed).
  void Abandon() { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }

 private:
  void StartStopping(bool interrupt);
  // Reads the thread's wait for a processor since the stop began, unless it
  // was read within the last few milliseconds (always when forced).
  void ReadProcessorWait(DbClock::time_point now, bool force);
  // The stop's time so far, less the wait for a processor.
  DbClock::time_point OwnNow(DbClock::time_point now) const { return now - processorWait_; }

  DbClock::time_point deadline_;
  std::function<bool()> cancelWanted_;
  std::function<bool()> stopPredicate_;
  bool stopping_ = false;
  bool interrupted_ = false;
  bool timedOut_ = false;
  bool abandoned_ = false;
  DbClock::time_point stopStart_{};
  DbClock::time_point stopLongest_{};  // in the stop's own time (OwnNow)
  DbClock::time_point stopCap_{};      // on the wall clock
  DbClock::time_point lastActivity_{};
  int threadId_ = 0;
  DbClock::duration waitAtStop_{};
  DbClock::duration processorWait_{};  // since the stop began, as last read
  DbClock::time_point waitReadAt_{};
};
