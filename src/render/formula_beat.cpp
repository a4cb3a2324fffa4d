#include "render/formula_beat.h"

#include "run_support/generation_control.h"
#include "run_support/work_beat.h"

bool FormulaBeat() {
  // Only the innermost heartbeat of the thread beats, and not while it runs.
  WorkBeat();
  return !IsCurrentGenerationCancelled();
}
