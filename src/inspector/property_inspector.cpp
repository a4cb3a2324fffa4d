/*
 * A side panel whose property grid manager keeps one page, rebuilt for each thing the designer
 * shows: the report, a section, a shape, a subreport or a list item. RebuildPage stamps the page
 * with the report it stands for. Edits then pass through OnPropertyGridChanging, which turns away
 * numbers that do not read, and OnPropertyGridChange, which sends the row by page name to a Change
 * method and marks the report modified. RefreshShownObject goes the other way, copying model
 * values back into rows that differ. Each page switch or selection change first commits the text
 * still open in an editor.
 */
#include "inspector/property_inspector.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "inspector/inspector_host.h"
#include "inspector/property_values.h"
#include "inspector/size_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

constexpr const char* kImageWildcard =
    "Supported image files|*.png;*.jpg;*.jpeg;*.gif;*.bmp|PNG files (*.png)|*.png|JPEG files "
    "(*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF files (*.gif)|*.gif|BMP files (*.bmp)|*.bmp|All files (*.*)|*.*";

}  // namespace

// The panel starts at 300 by 400 pixels and may shrink to 100 by 100.
PropertyInspector::PropertyInspector(wxWindow* parent, InspectorHost* host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 400), wxTAB_TRAVERSAL, "PropertyInspector"),
      m_host(host) {
  SetMinSize(wxSize(100, 100));
  SetSizer(new wxBoxSizer(wxVERTICAL));
  // The description box is switched on once the manager has a size: laid
  // out at a zero width, GTK refuses its negative width.
  const long style = static_cast<long>(wxBORDER_NONE) | wxPG_DESCRIPTION | wxPG_SPLITTER_AUTO_CENTER |
                     wxPG_BOLD_MODIFIED;
  // Made without the description box and at its default size; the box flag is set only after the
  // manager is sized to the panel.
  m_manager = new wxPropertyGridManager(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        style & ~wxPG_DESCRIPTION, "wxPropertyGridManager");
  m_manager->SetSize(GetClientSize());
  m_manager->SetWindowStyleFlag(style);
  // The description box height is given in device-independent pixels, so it scales with the
  // screen.
  m_manager->SetDescBoxHeight(m_manager->FromDIP(95));
  GetSizer()->Add(m_manager, 1, wxEXPAND);
  // A page exists from the start, so GetPropertyPage and GetPageName have page 0 to read before
  // any rebuild.
  m_manager->AddPage(kReportPageName);
  m_manager->Bind(wxEVT_PG_SELECTED, &PropertyInspector::OnPropertyGridSelected, this);
  m_manager->Bind(wxEVT_PG_CHANGING, &PropertyInspector::OnPropertyGridChanging, this);
  m_manager->Bind(wxEVT_PG_CHANGED, &PropertyInspector::OnPropertyGridChange, this);
}

PropertyInspector::~PropertyInspector() = default;

wxPropertyGridPage* PropertyInspector::GetPropertyPage() const {
  return m_manager->GetPageCount() > 0 ? m_manager->GetPage(0) : nullptr;
}

wxString PropertyInspector::GetPageName() const {
  return m_manager->GetPageCount() > 0 ? m_manager->GetPageName(0) : wxString();
}

// Replaces page 0 with an empty page under the new name and returns it. The name is later read
// back by GetPageName to send edits to the right Change method.
wxPropertyGridPage* PropertyInspector::RebuildPage(const wxString& name) {
  if (m_manager->GetPageCount() > 0) m_manager->RemovePage(0);
  // The report stamped here is the one WriteChangedRow and RefreshShownObject require to still be
  // inspected before they touch the page.
  m_pageReport = m_host->GetInspectedReport();
  m_manager->AddPage(name, wxNullBitmap);
  m_manager->SelectPage(0);
  // The box would go on describing a row of the page that is gone.
  m_manager->SetDescription(wxEmptyString, wxEmptyString);
  return m_manager->GetPage(0);
}

// Widens the name column to fit the longest label, but not past two thirds of the grid. For a
// 300-pixel grid: a fit of 120 is at most 150, so the splitter is centred; a fit of 180 is kept; a
// fit of 250 is cut to 200.
void PropertyInspector::FitNameColumn() {
  wxPropertyGrid* grid = m_manager->GetGrid();
  const int width = grid != nullptr ? grid->GetClientSize().x : 0;
  // Nothing happens before the grid has a width, for example before layout.
  if (m_manager->GetPageCount() == 0 || width <= 0) return;
  constexpr int kSlack = 2;  // pixels between the name and the splitter
  // The grid's own fit, which also stops centring the splitter.
  grid->SetSplitterLeft(true);
  const int fit = grid->GetSplitterPosition() + kSlack;
  if (fit <= width / 2) {
    grid->CenterSplitter(true);
    return;
  }
  grid->SetSplitterPosition(std::min(fit, width * 2 / 3));
}

// Keeps the page and its name but drops the rows. Clearing the stamped report makes later commits
// and refreshes ignore this page until it is rebuilt.
void PropertyInspector::ClearPage() {
  CommitPendingEdit();
  if (m_manager->GetPageCount() == 0) return;
  m_manager->SelectPage(0);
  m_manager->GetPage(0)->Clear();
  m_manager->SetDescription(wxEmptyString, wxEmptyString);
  m_pageReport = nullptr;
}

// The commit comes first, so a value still in an editor is written for the item selected before,
// not the new one.
void PropertyInspector::SetSelectedListItem(const wxString& name) {
  CommitPendingEdit();
  m_selectedListItemName = name;
}

void PropertyInspector::SetSelectedGroupId(const wxString& id) {
  CommitPendingEdit();
  m_selectedGroupId = id;
}

// Commits only when a row is selected and its editor text differs from the row. Committing can
// raise the change events that write the value to the model.
void PropertyInspector::CommitPendingEdit() {
  wxPropertyGrid* grid = m_manager->GetGrid();
  if (grid != nullptr && grid->GetSelection() != nullptr && grid->IsEditorsValueModified())
    grid->CommitChangesFromEditor();
}

// Searches every section's shapes for the shown element, so an element removed from the report
// counts as not placed.
bool PropertyInspector::CurrentElementPlaced() const {
  const Quorvel* report = m_host->GetInspectedReport();
  if (report == nullptr || m_currentElement == nullptr) return false;
  for (const QuorvelSection* section : report->sections) {
    if (section == nullptr) continue;
    for (const DragShape* shape : section->shapes) {
      if (shape == m_currentElement) return true;
    }
  }
  return false;
}

// m_refreshing blocks re-entry while the element page is being rebuilt. A page stamped with
// another report is left alone.
void PropertyInspector::RefreshShownObject() {
  wxPropertyGridPage* page = GetPropertyPage();
  Quorvel* report = m_host->GetInspectedReport();
  if (m_refreshing || page == nullptr || report == nullptr || report != m_pageReport) return;
  const wxString name = GetPageName();
  // A row is set only when its value differs, so rows that already match are not touched.
  const auto show = [page](const wxString& row, const wxVariant& value) {
    wxPGProperty* property = page->GetPropertyByName(row);
    if (property != nullptr && property->GetValue() != value) property->SetValue(value);
  };
  if (name == kShapePageName || name == kSubreportPageName) {
    // An element taken out of the report leaves its page to whoever took it.
    if (m_currentElement == nullptr || !CurrentElementPlaced()) return;
    m_refreshing = true;
    // A changed look needs different rows, so the page is rebuilt; otherwise only Position and
    // Size are updated in place.
    if (ShownLookOf(*m_currentElement) != m_shownLook) {
      RebuildShownElementPage();
    } else {
      const DragShape* shown = m_currentElement;
      show("Position", SizeToVariant(wxSize(shown->x, shown->y)));
      show("Size", SizeToVariant(wxSize(shown->width, shown->height)));
    }
    m_refreshing = false;
  } else if (name == kSectionPageName) {
    // The section height is shown as text, for example 40 as "40".
    if (const QuorvelSection* section = m_host->GetSelectedSection())
      show("Height", wxVariant(wxString::Format("%d", section->height)));
  }
}

// The scroll position is kept across the rebuild, so the view stays on the same rows.
void PropertyInspector::RebuildShownElementPage() {
  const wxPoint view = m_manager->GetGrid()->GetViewStart();
  if (GetPageName() == kSubreportPageName)
    ShowSubreportProperties(m_currentElement);
  else
    ShowShapeProperties(m_currentElement);
  m_manager->GetGrid()->Scroll(view);
}

// Each choice's value is its position in the list, so selected is an index into choices.
wxEnumProperty* PropertyInspector::MakeEnumProperty(const wxString& label, const wxArrayString& choices,
                                                    int selected) {
  wxPGChoices list;
  for (size_t i = 0; i < choices.size(); ++i) list.Add(choices[i], static_cast<int>(i));
  return new wxEnumProperty(label, wxPG_LABEL, list, selected);
}

void PropertyInspector::ShowError(const wxString& message, const wxString& caption) {
  wxWindow* top = wxGetTopLevelParent(this);
  wxMessageBox(message, caption, wxOK | wxICON_ERROR, top ? top : this);
}

// Selecting the "Image file" row on a shape page opens a file dialog instead of an editor.
// m_inSelection keeps the selection events raised while the page is rebuilt or cleared from
// opening it again.
void PropertyInspector::OnPropertyGridSelected(wxPropertyGridEvent& event) {
  wxPGProperty* selected = event.GetProperty();
  if (m_inSelection || GetPageName() != kShapePageName || m_currentElement == nullptr || selected == nullptr ||
      selected->GetBaseName() != "Image file") {
    event.Skip();
    return;
  }
  m_inSelection = true;
  DragShape* element = m_currentElement;
  wxString start = element->imagePath;
  // The dialog starts at the element's image path, or at the row's text when the element has none.
  if (start.empty()) start = selected->GetValueAsString();
  wxFileDialog dialog(this, _("Select image"), wxEmptyString, start, kImageWildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() == wxID_OK) {
    wxString error;
    // After a successful load the shape page is rebuilt, so its rows show the loaded image.
    if (element->LoadImageFile(dialog.GetPath(), &error, m_host->GetInspectedReport())) {
      ShowShapeProperties(element);
      m_host->SetReportModified(true);
      m_host->RefreshDesignPage();
    } else {
      wxMessageBox(error, "Message", wxOK | wxCENTRE, wxGetTopLevelParent(this));
    }
  }
  // Selecting the row again must open the dialog again.
  m_manager->GetGrid()->ClearSelection(false);
  m_inSelection = false;
}

// Only values that IsUnreadNumber flags are stopped here; every other change goes on to
// OnPropertyGridChange.
void PropertyInspector::OnPropertyGridChanging(wxPropertyGridEvent& event) {
  const wxVariant value = event.GetValue();
  if (!IsUnreadNumber(value)) {
    event.Skip();
    return;
  }
  event.Veto();
  // Not the toolkit's refusal: it would mark the row, show a box of its own
  // and keep the text in the row.
  event.SetValidationFailureBehavior(0);
  // The property may be null, and the message box then has an empty caption.
  wxPGProperty* property = event.GetProperty();
  wxPropertyGrid* grid = m_manager->GetGrid();
  // The row (or the child of a pair that was typed into) shows its value again.
  wxPGProperty* selected = grid->GetSelection();
  // The refresh applies when the selected row is the changed one or its child, as with one field
  // of a pair. The editor then shows the kept value and no longer counts as modified.
  if (selected != nullptr && property != nullptr && (selected == property || selected->GetParent() == property)) {
    grid->RefreshEditor();
    grid->EditorsValueWasNotModified();
  }
  ShowError(UnreadNumberMessage(value), property != nullptr ? property->GetLabel() : wxString());
}

void PropertyInspector::OnPropertyGridChange(wxPropertyGridEvent& event) {
  wxPGProperty* property = event.GetProperty();
  if (property == nullptr) return;
  WriteChangedRow(property);
  ShowValueInEditor(property);
}

// Brings the open editor back in line when the committed value displays differently from what was
// typed.
void PropertyInspector::ShowValueInEditor(wxPGProperty* changed) {
  wxPropertyGrid* grid = m_manager->GetGrid();
  wxPGProperty* selected = grid != nullptr ? grid->GetSelection() : nullptr;
  wxTextCtrl* editor = grid != nullptr ? grid->GetEditorTextCtrl() : nullptr;
  // A rebuilt page has no row open; the change of a pair also changes the
  // child that was typed into.
  if (selected == nullptr || editor == nullptr || (selected != changed && selected->GetParent() != changed)) return;
  // An editor that already shows the row's text is left alone, so the caret is not disturbed.
  if (editor->GetValue() == selected->GetDisplayedString()) return;
  grid->RefreshEditor();
  grid->EditorsValueWasNotModified();
}

// Only the row's base name is passed on, so a child of a pair is known by its own name.
void PropertyInspector::WriteChangedRow(wxPGProperty* property) {
  // Children of a plain parent row are named "Parent.child"; rows are known by their own name.
  const wxString row = property->GetBaseName();
  const wxVariant value = property->GetValue();
  if (m_host->GetInspectedReport() == nullptr) return;
  // A value committed after the tab changed belongs to a report the page
  // no longer stands for.
  if (m_host->GetInspectedReport() != m_pageReport) return;

  const wxString page = GetPageName();
  // finish stays true for a page name that no Change method handles, so the report is still marked
  // modified.
  bool finish = true;
  if (page == kSummariesPageName)
    finish = ChangeSummary(row, value);
  else if (page == kGroupsPageName)
    finish = ChangeGroup(row, value);
  else if (page == kVariablesPageName)
    finish = ChangeVariable(row, value);
  else if (page == kParametersPageName)
    finish = ChangeParameter(row, value);
  else if (page == kShapePageName)
    finish = ChangeShape(row, value);
  else if (page == kSubreportPageName)
    finish = ChangeSubreport(row, value, property);
  else if (page == kSectionPageName)
    finish = ChangeSection(row, value);
  else if (page == kReportPageName)
    finish = ChangeReport(row, value);
  // A Change method that returns false ends the write here: the look is not recorded and the
  // report is not marked modified.
  if (!finish) return;
  // The rows now show what the element holds.
  if ((page == kShapePageName || page == kSubreportPageName) && m_currentElement != nullptr)
    m_shownLook = ShownLookOf(*m_currentElement);
  m_host->SetReportModified(true);
  m_host->RefreshDesignPage();
}
