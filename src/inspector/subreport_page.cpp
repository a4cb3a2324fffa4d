// The subreport element page: name, geometry, border and how each parameter
// of the linked subreport takes its value from the parent report.
#include <wx/intl.h>
#include <wx/propgrid/advprops.h>

#include "inspector/inspector_host.h"
#include "inspector/property_inspector.h"
#include "inspector/property_values.h"
#include "inspector/size_property.h"
#include "inspector/whole_number_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// Returns the first direct subreport of report with this name, skipping null entries and, when
// needParameters is set, any subreport without a parameter list. Returns null for a null report or
// when nothing matches.
Quorvel* FindSubreport(Quorvel* report, const wxString& name, bool needParameters) {
  if (report == nullptr) return nullptr;
  for (Quorvel* subreport : report->subReports) {
    if (subreport == nullptr || subreport->name != name) continue;
    if (needParameters && subreport->parameters == nullptr) continue;
    return subreport;
  }
  return nullptr;
}

// "{$table.field}" or "{$field}" of every data field, each text once.
wxArrayString DataColumnTexts(const Quorvel* report) {
  wxArrayString texts;
  for (const QuorvelSection* section : report->sections) {
    if (section == nullptr) continue;
    for (const DragShape* shape : section->shapes) {
      // Skipped are null shapes, shapes that are not data fields, and data fields with no field
      // name.
      if (shape == nullptr || shape->kind != ShapeKind::DataField || shape->tableField.empty()) continue;
      const wxString text = shape->table.empty() ? "{$" + shape->tableField + "}"
                                                 : "{$" + shape->table + "." + shape->tableField + "}";
      // Drops repeats while keeping first-seen order.
      if (texts.Index(text) == wxNOT_FOUND) texts.Add(text);
    }
  }
  return texts;
}

}  // namespace

void PropertyInspector::ShowSubreportProperties(DragShape* element) {
  const NameColumnFit fit(*this);
  // Committed while m_currentElement still names the element shown so far, so the pending edit
  // goes to that element and not the new one.
  CommitPendingEdit();
  m_currentElement = element;
  wxPropertyGridPage* page = RebuildPage(kSubreportPageName);
  Quorvel* report = m_host->GetInspectedReport();
  // On a null element or no inspected report, the page stays rebuilt but empty, and
  // m_currentElement is already set.
  if (element == nullptr || report == nullptr) return;
  m_shownLook = ShownLookOf(*element);
  page->Append(new wxPropertyCategory("wxSubReport"));
  page->Append(new wxStringProperty("Name", wxPG_LABEL, element->name));
  page->Append(new wxSizeProperty("Position", wxPG_LABEL, wxSize(element->x, element->y), "x", "y"));
  page->Append(new wxSizeProperty("Size", wxPG_LABEL, wxSize(element->width, element->height), "width", "height"));
  page->Append(new wxColourProperty("Border color", wxPG_LABEL, element->borderColor));
  page->Append(new WholeNumberProperty("Border width", wxPG_LABEL, element->borderWidth));
  page->Append(new wxPropertyCategory("Connecting parameters"));

  const wxArrayString columns = DataColumnTexts(report);
  // The element's name is its link: the subreport with the same name supplies the parameters
  // listed below.
  const Quorvel* subreport = FindSubreport(report, element->name, false);
  if (subreport != nullptr) {
    const QuorvelParameters* own = subreport->parameters;
    // With no parameters, a single Info row stands in for the list.
    if (own == nullptr || own->GetCount() == 0) {
      wxPGProperty* info = page->Append(
          new wxStringProperty("Info", wxPG_LABEL, "Add parameter to subreport"));
      page->SetPropertyHelpString(info, "Add parameter to subreport");
    } else {
      for (size_t i = 0; i < own->GetCount(); ++i) {
        const wxString saved = own->GetValue(i);
        wxArrayString choices;
        // Choice 0 is blank and stays selected when the saved value matches no choice.
        choices.Add(wxString());
        int selected = 0;
        if (report->parameters != nullptr) {
          for (const wxString& name : report->parameters->names) {
            choices.Add("{?" + name + "}");
            if (saved == "{??" + name + "}") selected = static_cast<int>(choices.size()) - 1;
          }
        }
        if (report->variables != nullptr) {
          for (const wxString& name : report->variables->names) {
            choices.Add("{@" + name + "}");
            if (saved == "{@@" + name + "}") selected = static_cast<int>(choices.size()) - 1;
          }
        }
        // Data column texts are stored just as shown, with no doubling.
        for (const wxString& column : columns) {
          choices.Add(column);
          if (saved == column) selected = static_cast<int>(choices.size()) - 1;
        }
        // The row is named "{?parameter}"; ChangeSubreport strips it back to the parameter name.
        page->Append(MakeEnumProperty("{?" + own->names[i] + "}", choices, selected));
      }
    }
  }
  page->Append(new wxBoolProperty("Can grow", wxPG_LABEL, element->canGrow));
}

// Applies one row's edit to the current element. Returns false when the edit is refused, after
// rebuilding the page and showing an error, or when CurrentElementPlaced fails. Otherwise returns
// true, including when there is no element or when the subreport or parameter is not found.
bool PropertyInspector::ChangeSubreport(const wxString& row, const wxVariant& value, wxPGProperty* property) {
  DragShape* element = m_currentElement;
  Quorvel* report = m_host->GetInspectedReport();
  if (element == nullptr) return true;
  if (!CurrentElementPlaced()) return false;
  if (row == "Name") {
    const wxString oldName = element->name;
    const wxString newName = VariantText(value);
    Quorvel* linked = FindSubreport(report, oldName, false);
    // A second subreport of that name would take this element's link, and
    // the subreport it had would be left without any element.
    if (Quorvel* other = FindSubreport(report, newName, false); other != nullptr && other != linked) {
      // Rebuilding from the element, whose name is still unchanged, puts the old name back in the
      // row.
      ShowSubreportProperties(element);
      ShowError(wxString::Format(_("A subreport is already named \"%s\"."), newName), _("Rename"));
      return false;
    }
    element->name = newName;
    // The linked subreport is renamed with the element so the name link holds; the tree is
    // refilled to show the new name.
    if (linked != nullptr) linked->name = newName;
    m_host->FillTree();
  } else if (row == "Position") {
    const wxSize pair = SizeFromVariant(value);
    // Position takes any pair, including negative values.
    element->x = pair.x;
    element->y = pair.y;
  } else if (row == "Size") {
    const wxSize pair = SizeFromVariant(value);
    // A pair with either component negative is refused whole, so neither width nor height is
    // stored.
    if (pair.x < 0 || pair.y < 0) {
      ShowSubreportProperties(element);
      ShowError(_("Width and height cannot be negative."), _("Size"));
      return false;
    }
    element->width = pair.x;
    element->height = pair.y;
  } else if (row == "Border color") {
    element->borderColor = VariantColour(value);
  } else if (row == "Border width") {
    element->borderWidth = ClampToInt32(VariantNumber(value));
  } else if (row == "Can grow") {
    element->canGrow = VariantFlag(value);
  } else if (row.StartsWith("{?") && row.EndsWith("}") && row.length() >= 3) {
    // For the row "{?id}", dropping two leading characters and one trailing character leaves "id".
    const wxString parameter = row.Mid(2, row.length() - 3);
    // The chosen text is read from the property, not from value.
    const wxString chosen = property != nullptr ? property->GetValueAsString() : wxString();
    wxString stored = chosen;
    if (chosen.StartsWith("{?") && chosen.EndsWith("}"))
      stored = "{??" + chosen.Mid(2);
    else if (chosen.StartsWith("{@") && chosen.EndsWith("}"))
      stored = "{@@" + chosen.Mid(2);
    Quorvel* subreport = FindSubreport(report, element->name, true);
    // A subreport or parameter that is no longer found is ignored, and the edit still counts as
    // accepted.
    if (subreport == nullptr) return true;
    QuorvelParameters* own = subreport->parameters;
    const int index = own->IndexOf(parameter);
    if (index < 0) return true;
    while (own->values.size() < own->names.size()) own->values.Add(wxString());
    own->values[index] = stored;
    while (own->currentValues.size() < own->names.size())
      own->currentValues.Add(own->currentValues.size() < own->values.size() ? own->values[own->currentValues.size()]
                                                                            : wxString());
    own->SetCurrentValue(static_cast<size_t>(index), stored);
    // The subreport's data and the parent's layout are both invalidated after the binding changes.
    subreport->InvalidateData();
    report->InvalidateLayout();
  }
  return true;
}
