/*
 * Keeps a per-thread stack of the reports being laid out. A push onto an empty stack numbers a new
 * outermost layout, and emptying the stack resets the number to 0.
 */
#include "render/layout_scope.h"

#include <algorithm>
#include <vector>

namespace {

thread_local std::vector<const Quorvel*> layoutsInProgress;
thread_local std::uint64_t layoutsStarted = 0;
thread_local std::uint64_t current = 0;

}  // namespace

LayoutInProgressScope::LayoutInProgressScope(const Quorvel* report) {
  // Nested subreport layouts keep the outer number; two outermost layouts run in turn get 1, then
  // 2.
  if (layoutsInProgress.empty()) current = ++layoutsStarted;
  layoutsInProgress.push_back(report);
}

LayoutInProgressScope::~LayoutInProgressScope() {
  layoutsInProgress.pop_back();
  if (layoutsInProgress.empty()) current = 0;
}

bool IsLayoutInProgress(const Quorvel* report) {
  return std::find(layoutsInProgress.begin(), layoutsInProgress.end(), report) != layoutsInProgress.end();
}

bool IsAnyLayoutInProgress() { return !layoutsInProgress.empty(); }

std::uint64_t CurrentLayoutNumber() { return current; }
