#pragma once
// What the design page needs of the main window. The canvas sits below the
// application layer, so it reaches the window only through this interface,
// which QuorvelsFrame implements.

class DragShape;
class Quorvel;
class QuorvelSection;

class DesignHost {
 public:
  virtual ~DesignHost() = default;

  // Marks a report as changed (or saved) so that Save and the tab follow it.
  virtual void SetReportModified(Quorvel* report, bool modified) = 0;
  // Shows the property page of a section or an element.
  virtual void ShowSectionProperties(QuorvelSection* section) = 0;
  virtual void ShowElementProperties(DragShape* shape) = 0;
  // Shows the report's page, or a subreport element's subreport page.
  virtual void ShowReportProperties() = 0;
  virtual void ShowSubreportProperties(DragShape* shape) = 0;
  // Status-bar texts: pointer position and object size in layout units.
  virtual void ShowCursorPosition(int x, int y) = 0;
  virtual void ShowObjectSize(int width, int height) = 0;
  // Opens (or brings forward) a design tab for a subreport of an open report.
  virtual void OpenReportTab(Quorvel* report) = 0;

 protected:
  DesignHost() = default;
  DesignHost(const DesignHost&) = default;
  DesignHost& operator=(const DesignHost&) = default;
};
