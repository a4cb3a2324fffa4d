#pragma once
// What the property inspector needs of the window that holds it: the report
// of the current design tab, the canvas's selected section, and the steps
// that follow a change (marking the report modified, repainting, the tree,
// the rulers). The main window implements it.

#include <wx/gdicmn.h>
#include <wx/string.h>

class Quorvel;
class QuorvelSection;

class InspectorHost {
 public:
  virtual ~InspectorHost() = default;

  // The report of the current design tab; null when there is none.
  virtual Quorvel* GetInspectedReport() = 0;
  // The open report whose subreport list holds this subreport; null for a
  // top-level report or one whose parent is not open.
  virtual Quorvel* GetParentReport(Quorvel* subreport) = 0;
  // The current canvas's selected section; null when none.
  virtual QuorvelSection* GetSelectedSection() = 0;
  // Also drops the cached layout of the report and of its top-level report.
  virtual void SetReportModified(bool modified) = 0;
  // Repaints the whole current design page, background erased.
  virtual void RefreshDesignPage() = 0;
  // Rebuilds the explorer tree from the current report.
  virtual void FillTree() = 0;
  // Orders the canvas's sections (group headers and footers by group position).
  virtual void SortSections() = 0;
  virtual void RefreshRulers(bool forceUpdate) = 0;
  // The canvas's page: the report's printable size in mm.
  virtual void SetPageSizeMm(const wxSize& sizeMm) = 0;
  // Applies a server type and its connection string to the report and its
  // direct subreports.
  virtual void ApplyConnectionToReportTree(Quorvel* report, const wxString& serverType,
                                           const wxString& connectionString) = 0;
};
