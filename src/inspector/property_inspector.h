#pragma once
// The property inspector: one property grid page showing the report, a
// section, an element, a subreport element or one list item of the report
// of the current design tab, and the handlers that write edits back.
// The page's name says what it shows and is the key the change handler
// dispatches on; a row is recognised by its name.

#include <wx/panel.h>
#include <wx/propgrid/manager.h>

#include "inspector/shown_look.h"

class DragShape;
class InspectorHost;
class Quorvel;
class QuorvelSection;

inline constexpr const char* kReportPageName = "Quorvels";
inline constexpr const char* kSubreportPageName = "wxSubReport";
inline constexpr const char* kSectionPageName = "wxSection";
inline constexpr const char* kShapePageName = "DragShape";
inline constexpr const char* kGroupsPageName = "Groups";
inline constexpr const char* kSummariesPageName = "Summaries";
inline constexpr const char* kVariablesPageName = "Variables";
inline constexpr const char* kParametersPageName = "Parameters";

class PropertyInspector : public wxPanel {
 public:
  PropertyInspector(wxWindow* parent, InspectorHost* host);
  ~PropertyInspector() override;

  wxPropertyGridManager* GetManager() const { return m_manager; }
  // Page 0, where every row goes.
  wxPropertyGridPage* GetPropertyPage() const;
  wxString GetPageName() const;

  void ShowReportProperties();
  void ShowSubreportProperties(DragShape* element);
  void ShowSectionProperties(QuorvelSection* section);
  void ShowShapeProperties(DragShape* element);
  // category is "Groups", "Summaries", "Variables" or "Parameters"; key is
  // the group's id or the item's name.
  void ShowListItemProperties(wxString category, wxString key);
  // Empties page 0 (when the explorer tree is refilled or cleared).
  void ClearPage();
  // Makes the page show what the canvas changed meanwhile in the shown
  // element or section: its geometry in place, a pasted format (or a line
  // made upright or wide) by building the page again. An edit of a row the page had shown stale (a child of a pair, a font's
  // point size) would otherwise write the stale rest back.
  void RefreshShownObject();

  // A new enumeration row named by its label, choices numbered 0, 1, 2.
  static wxEnumProperty* MakeEnumProperty(const wxString& label, const wxArrayString& choices, int selected);

  // Set by the explorer tree when a list item is selected.
  void SetSelectedListItem(const wxString& name);
  void SetSelectedGroupId(const wxString& id);
  // Writes a value still being typed into a row to the object the page
  // shows, before anything makes the page stand for another object: the
  // click that selects another element, section or item would otherwise
  // hand the typed value to that one.
  void CommitPendingEdit();
  wxString GetSelectedListItem() const { return m_selectedListItemName; }
  wxString GetSelectedGroupId() const { return m_selectedGroupId; }
  DragShape* GetCurrentElement() const { return m_currentElement; }

  void OnPropertyGridSelected(wxPropertyGridEvent& event);
  // Refuses a typed text that did not read as its row's number, before
  // any of it is written.
  void OnPropertyGridChanging(wxPropertyGridEvent& event);
  void OnPropertyGridChange(wxPropertyGridEvent& event);

 private:
  // Removes page 0 with its rows and inserts a new page with the name.
  wxPropertyGridPage* RebuildPage(const wxString& name);
  void AppendShapeRows(DragShape* element, Quorvel* report);
  // The chart page after "Quorvels field"; normalises the chart first.
  void AppendChartRows(DragShape* element, Quorvel* report);
  void AppendFormatRows(DragShape* element);
  void AdjustFormatRows(DragShape* element);
  void AppendGroupPage(Quorvel* report, int index);
  void AppendSummaryPage(Quorvel* report, int index);

  // Change branches: true to finish (mark modified, repaint), false to stop.
  bool ChangeSummary(const wxString& row, const wxVariant& value);
  bool ChangeGroup(const wxString& row, const wxVariant& value);
  bool ChangeVariable(const wxString& row, const wxVariant& value);
  bool ChangeParameter(const wxString& row, const wxVariant& value);
  bool ChangeShape(const wxString& row, const wxVariant& value);
  bool ChangeChart(const wxString& row, const wxVariant& value);
  // Puts a value the handler corrected back into its row, without a rebuild
  // (rule texts show what was kept of them, numbers what they were clamped to).
  void ShowStoredValue(const wxString& row, const wxVariant& value);
  bool ChangeSubreport(const wxString& row, const wxVariant& value, wxPGProperty* property);
  bool ChangeSection(const wxString& row, const wxVariant& value);
  bool ChangeReport(const wxString& row, const wxVariant& value);
  // Writes a row the user changed into the object the page shows.
  void WriteChangedRow(wxPGProperty* property);
  // Makes the open editor of the changed row show the row's value. The grid
  // puts a typed value into its row, not into the editor, taking the editor
  // to hold it already. It does not after a refused text: the grid marks
  // the row then, and on the row's next value it clears the mark first,
  // which makes the editor anew from the value before the change. The
  // editor showed the old value until the row was left.
  void ShowValueInEditor(wxPGProperty* changed);

  // Whether the current element still lies in a section of the report: a
  // deleted one may be gone while its page is still up.
  bool CurrentElementPlaced() const;
  // Builds the shown element's page again at the same scroll position.
  void RebuildShownElementPage();
  // Moves the splitter right far enough for the longest row name, when the
  // centre leaves it too little room, keeping a third for the values.
  void FitNameColumn();
  // Fits the name column once the page builder that made it returns.
  class NameColumnFit {
   public:
    explicit NameColumnFit(PropertyInspector& inspector) : m_inspector(inspector) {}
    ~NameColumnFit() { m_inspector.FitNameColumn(); }
    NameColumnFit(const NameColumnFit&) = delete;
    NameColumnFit& operator=(const NameColumnFit&) = delete;

   private:
    PropertyInspector& m_inspector;
  };
  // An OK box with the error icon over the main window.
  void ShowError(const wxString& message, const wxString& caption);

  InspectorHost* m_host;
  wxPropertyGridManager* m_manager = nullptr;
  DragShape* m_currentElement = nullptr;  // never cleared; only used while its page shows
  QuorvelSection* m_pageSection = nullptr;  // the section the section page was built for
  const Quorvel* m_pageReport = nullptr;    // the report page 0 was built for; only compared
  wxString m_selectedListItemName;
  wxString m_selectedGroupId;
  bool m_inSelection = false;
  bool m_refreshing = false;  // RefreshShownObject is rebuilding the page
  // The look the element page shows, to tell a canvas edit of it (Paste
  // format, a line made wide) from a move, which only needs the pair rows.
  ShownLook m_shownLook;
};
