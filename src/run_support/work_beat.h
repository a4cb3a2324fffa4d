#pragma once
// Long work on the window's thread (a layout, the drawing of pages) gives the
// thread a heartbeat for a while, so that the window repaints and hears
// Cancel meanwhile. The heartbeat is tied to the steps that cost: each text
// given to the text engine and a formula as it runs (its instruction hook)
// beat, and so do the loops above them every so many rounds. A beat reads a
// coarse clock, a few nanoseconds, and calls the thread's innermost heartbeat
// once kWorkBeatIntervalNs have passed since its last call ended. No loop can
// then go long without it, whatever it does between its measurements.

#include <cstdint>
#include <ctime>
#include <limits>

// How often the heartbeat is called at most: often enough for a window to
// follow and to hear Cancel soon, seldom enough to cost nothing next to the
// work.
inline constexpr std::int64_t kWorkBeatIntervalNs = 50'000'000;

// Rounds of a loop (rows, pages, words, elements) between two looks at the
// clock: a round costs a decrement, and what costs inside it beats itself.
inline constexpr unsigned kWorkRoundsPerLook = 64;

// A heartbeat of this thread while it lives; the one made last is the
// innermost, and only it beats. One made with beats false has no heartbeat:
// the work under it beats nothing, not the heartbeat outside it either.
class WorkHeartbeat {
 public:
  WorkHeartbeat(const WorkHeartbeat&) = delete;
  WorkHeartbeat& operator=(const WorkHeartbeat&) = delete;

 protected:
  explicit WorkHeartbeat(bool beats);
  ~WorkHeartbeat();

  // Called at a beat once the interval has passed, never while a call of it
  // runs: a beat inside it (work that an event it lets through starts)
  // reaches a heartbeat made inside it, or none.
  virtual void Beat() = 0;
  // From now on every beat calls Beat at once, rounds of loops included (a
  // stopped layout cancels what runs at each one).
  void BeatAtEveryStep();

 private:
  friend struct WorkBeats;
  WorkHeartbeat* outer_;
  std::int64_t dueNs_ = 0;  // the coarse clock's time of the next call
  bool beats_;
  bool everyStep_ = false;
  bool beating_ = false;
};

namespace work_beat_detail {

inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

struct ThreadBeats {
  // When the innermost heartbeat is due; kNever while there is none, it
  // has no heartbeat or a call of it runs, so that a beat then reads no clock.
  std::int64_t dueNs = kNever;
  unsigned roundsLeft = kWorkRoundsPerLook;
};
extern constinit thread_local ThreadBeats beats;

inline std::int64_t CoarseNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void Call();
void Look();

}  // namespace work_beat_detail

// Whether a beat now would call the heartbeat; with the coarse monotonic
// clock's time when the caller has read it already.
inline bool WorkBeatDueAt(std::int64_t coarseNowNs) { return coarseNowNs >= work_beat_detail::beats.dueNs; }
inline bool WorkBeatDue() {
  return work_beat_detail::beats.dueNs != work_beat_detail::kNever &&
         WorkBeatDueAt(work_beat_detail::CoarseNowNs());
}

// Calls the innermost heartbeat when it is due; for a step that may take a
// while (a text measured or drawn, a formula's hook, an element drawn).
inline void WorkBeat() {
  if (WorkBeatDue()) work_beat_detail::Call();
}

// A round of a loop: every kWorkRoundsPerLook rounds a WorkBeat.
inline void WorkRoundBeat() {
  if (--work_beat_detail::beats.roundsLeft == 0) work_beat_detail::Look();
}
