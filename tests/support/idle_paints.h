#pragma once
// Counts the paints of a few windows while the event loop runs as an idle
// program's does, for tests that a window left alone paints nothing.

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/window.h>

#include "support/event_wait.h"
#include "support/processor_time.h"

namespace testsupport {

// One round of the loop as an idle program runs it: what is queued, then
// the idle handlers.
inline void IdleRound() {
  wxTheApp->Yield(true);
  wxTheApp->ProcessIdle();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// How long a test watches for paints after what it did: a fade of GTK's
// overlay scroll bars ends three seconds after the last move of the pointer,
// and a window that repaints by itself in stretches shows in this time when
// it does so at least every three seconds.
inline constexpr std::chrono::seconds kPaintWatch(3);

// Runs the loop as an idle program's for `watch` of the clock and no fewer
// than 60 rounds a second of it.
inline void IdleFor(std::chrono::milliseconds watch) {
  const auto end = std::chrono::steady_clock::now() + watch;
  const long long least = 60 * watch.count() / 1000;
  for (long long rounds = 0; rounds < least || std::chrono::steady_clock::now() < end; ++rounds) IdleRound();
}

class IdlePaints {
 public:
  void Watch(const std::string& name, wxWindow* window) {
    watched_.push_back({name, std::make_unique<PaintCount>(window)});
  }

  int Total() const {
    int total = 0;
    for (const Watched& w : watched_) total += w.count->paints;
    return total;
  }

  // Ready once `rounds` rounds of the loop in a row painted nothing (a first
  // showing paints a few times as the windows settle); false after a generous
  // bound, which a window that keeps painting never gets past.
  bool WaitUntilQuiet(int rounds = 30, std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int quiet = 0;
    int seen = Total();
    while (quiet < rounds) {
      if (std::chrono::steady_clock::now() > end) return false;
      IdleRound();
      quiet = Total() == seen ? quiet + 1 : 0;
      seen = Total();
    }
    return true;
  }

  // Counts from zero over `watch` of idle clock time and no fewer than 60
  // rounds of the loop a second, so that a busy machine giving the test few
  // turns still gives a repaint the chance to show. The windows that painted
  // more than `allowed` times, with their counts and the processor time used.
  std::string PaintedMoreThan(int allowed, std::chrono::milliseconds watch = std::chrono::seconds(1)) {
    for (Watched& w : watched_) w.count->paints = 0;
    const double start = ProcessorSeconds();
    IdleFor(watch);
    const double used = ProcessorSeconds() - start;
    std::ostringstream out;
    for (const Watched& w : watched_) {
      if (w.count->paints > allowed) out << w.name << " painted " << w.count->paints << " times; ";
    }
    if (out.tellp() > 0) out << used << " processor seconds used";
    return out.str();
  }

  void Reset() {
    for (Watched& w : watched_) w.count->paints = 0;
  }
  // Whether every window painted since the last reset.
  bool AllPainted() const {
    for (const Watched& w : watched_) {
      if (w.count->paints == 0) return false;
    }
    return true;
  }

 private:
  struct Watched {
    std::string name;
    std::unique_ptr<PaintCount> count;
  };
  std::vector<Watched> watched_;
};

// Paints of one window from the moment they are asked for.
struct PaintsAsked : wxEvtHandler {
  explicit PaintsAsked(wxWindow* window) : window(window) { window->Bind(wxEVT_PAINT, &PaintsAsked::OnPaint, this); }
  ~PaintsAsked() override { window->Unbind(wxEVT_PAINT, &PaintsAsked::OnPaint, this); }
  void Ask() {
    asked = true;
    window->Refresh();
  }
  void OnPaint(wxPaintEvent& event) {
    if (asked) painted = true;
    event.Skip();
  }
  wxWindow* window;
  bool asked = false;
  bool painted = false;
};

}  // namespace testsupport
