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
class StatementLimits {
 public:
  static constexpr std::chrono::milliseconds kInterruptGrace{600};
  static constexpr std::chrono::milliseconds kStopQuiet{1500};
  static constexpr std::chrono::milliseconds kStopLongest{15000};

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
  // Stopping, and the server has had its time.
  bool StopExpired() const;
  // Where a wait must end at the latest to check the limits again.
  DbClock::time_point WaitLimit() const;
  // For WaitForSocket while running: the cancel (the deadline is WaitLimit).
  const std::function<bool()>& StopPredicate() const { return stopPredicate_; }

  // The connection was given up (its socket shut, its handle to be closed).
  void Abandon() { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }

 private:
  void StartStopping(bool interrupt);

  DbClock::time_point deadline_;
  std::function<bool()> cancelWanted_;
  std::function<bool()> stopPredicate_;
  bool stopping_ = false;
  bool interrupted_ = false;
  bool timedOut_ = false;
  bool abandoned_ = false;
  DbClock::time_point stopStart_{};
  DbClock::time_point stopLongest_{};
  DbClock::time_point lastActivity_{};
};
