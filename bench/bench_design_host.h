#pragma once
// A main window stand-in for benchmarks of the design page: every call is
// ignored.

#include "canvas/design_host.h"

class BenchDesignHost : public DesignHost {
 public:
  void SetReportModified(Quorvel*, bool) override {}
  void ShowReportProperties() override {}
  void ShowSubreportProperties(DragShape*) override {}
  void ShowSectionProperties(QuorvelSection*) override {}
  void ShowElementProperties(DragShape*) override {}
  void ShowCursorPosition(int, int) override {}
  void ShowObjectSize(int, int) override {}
  void OpenReportTab(Quorvel*) override {}
};
