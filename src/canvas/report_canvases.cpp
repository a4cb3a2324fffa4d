/*
 * Keeps the live canvases in a function-local list that RegisterCanvas fills and UnregisterCanvas
 * empties. CanvasesShowing and ForgetInEveryCanvas use it to reach each canvas that shows a given
 * report.
 */
#include "canvas/report_canvases.h"

#include <algorithm>

#include "canvas/canvas.h"

namespace {

// User-interface thread only, like the windows themselves.
std::vector<MyCanvas*>& LiveCanvases() {
  static std::vector<MyCanvas*> canvases;
  return canvases;
}

}  // namespace

void RegisterCanvas(MyCanvas* canvas) {
  if (canvas) LiveCanvases().push_back(canvas);
}

void UnregisterCanvas(MyCanvas* canvas) {
  auto& canvases = LiveCanvases();
  // Removes every entry equal to canvas, so a canvas registered twice is gone after one call.
  canvases.erase(std::remove(canvases.begin(), canvases.end(), canvas), canvases.end());
}

std::vector<MyCanvas*> CanvasesShowing(const Quorvel* report) {
  std::vector<MyCanvas*> showing;
  if (!report) return showing;
  for (MyCanvas* canvas : LiveCanvases()) {
    if (canvas->report == report) showing.push_back(canvas);
  }
  return showing;
}

void ForgetInEveryCanvas(const Quorvel* report, const std::vector<DragShape*>& shapes,
                         const std::vector<QuorvelSection*>& sections, const MyCanvas* keeper) {
  // Nothing to forget, so no canvas is visited.
  if (shapes.empty() && sections.empty()) return;
  for (MyCanvas* canvas : CanvasesShowing(report)) {
    if (canvas != keeper) canvas->ForgetLeaving(shapes, sections);
  }
}
