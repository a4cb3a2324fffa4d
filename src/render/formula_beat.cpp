#include "render/formula_beat.h"

#include "render/layout_heartbeat.h"
#include "render/page_drawing_control.h"
#include "run_support/generation_control.h"

bool FormulaBeat() {
  // Each is silent outside its own drawing or layout and while its own
  // heartbeat runs: only the one of the work in progress beats.
  DrawingBeat();
  LayoutBeatBeforeLongStep();
  return !IsCurrentGenerationCancelled();
}
