#pragma once
// The reports being laid out on this thread, outermost first. A subreport
// is laid out inside its parent's layout; the chain tells a subreport that
// leads back to itself, and numbers each outermost layout so that memos
// kept for one layout are never read in another.

#include <cstdint>

class Quorvel;

class LayoutInProgressScope {
 public:
  explicit LayoutInProgressScope(const Quorvel* report);
  ~LayoutInProgressScope();
  LayoutInProgressScope(const LayoutInProgressScope&) = delete;
  LayoutInProgressScope& operator=(const LayoutInProgressScope&) = delete;
};

bool IsLayoutInProgress(const Quorvel* report);
bool IsAnyLayoutInProgress();
// The number of the outermost layout in progress on this thread; 0 none.
std::uint64_t CurrentLayoutNumber();
