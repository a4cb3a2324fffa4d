#include "run_support/work_beat.h"

namespace work_beat_detail {
constinit thread_local ThreadBeats beats;
}  // namespace work_beat_detail

namespace {
thread_local WorkHeartbeat* innermost = nullptr;
}  // namespace

struct WorkBeats {
  // The thread's due time and rounds as its innermost heartbeat has them.
  static void Follow() {
    work_beat_detail::ThreadBeats& thread = work_beat_detail::beats;
    const WorkHeartbeat* heartbeat = innermost;
    if (heartbeat == nullptr || !heartbeat->beats_ || heartbeat->beating_) {
      thread.dueNs = work_beat_detail::kNever;
      thread.roundsLeft = kWorkRoundsPerLook;
    } else if (heartbeat->everyStep_) {
      thread.dueNs = std::numeric_limits<std::int64_t>::min();
      thread.roundsLeft = 1;
    } else {
      thread.dueNs = heartbeat->dueNs_;
      thread.roundsLeft = kWorkRoundsPerLook;
    }
  }

  static void Call() {
    WorkHeartbeat* heartbeat = innermost;
    if (heartbeat != nullptr && heartbeat->beats_ && !heartbeat->beating_) {
      heartbeat->beating_ = true;
      Follow();
      heartbeat->Beat();
      heartbeat->beating_ = false;
      // The interval counts from the call's end: what the heartbeat did is
      // not the work's.
      heartbeat->dueNs_ = work_beat_detail::CoarseNowNs() + kWorkBeatIntervalNs;
    }
    Follow();
  }
};

WorkHeartbeat::WorkHeartbeat(bool beats) : outer_(innermost), beats_(beats) {
  if (beats_) dueNs_ = work_beat_detail::CoarseNowNs() + kWorkBeatIntervalNs;
  innermost = this;
  WorkBeats::Follow();
}

WorkHeartbeat::~WorkHeartbeat() {
  // Heartbeats end in the order opposite to the one they were made in; one
  // that does not is taken out of the chain where it stands.
  WorkHeartbeat** link = &innermost;
  while (*link != nullptr && *link != this) link = &(*link)->outer_;
  if (*link == this) *link = outer_;
  WorkBeats::Follow();
}

void WorkHeartbeat::BeatAtEveryStep() {
  everyStep_ = true;
  if (innermost == this) WorkBeats::Follow();
}

void work_beat_detail::Call() { WorkBeats::Call(); }

void work_beat_detail::Look() {
  beats.roundsLeft = kWorkRoundsPerLook;
  WorkBeat();
}
