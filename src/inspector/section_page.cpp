// The section page: name, height, background colour, visibility and, for
// group headers and footers, the group; and the writing of its changes.
#include <algorithm>

#include <wx/intl.h>
#include <wx/propgrid/advprops.h>

#include "inspector/inspector_host.h"
#include "inspector/long_text_property.h"
#include "inspector/property_inspector.h"
#include "inspector/property_values.h"
#include "inspector/whole_number_property.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// The group's name and id when the group is found and named, else the id.
wxString SectionGroupText(const Quorvel* report, const QuorvelSection& section) {
  if (report == nullptr || report->groups == nullptr) return section.groupId;
  const int index = report->groups->FindGroup(section.groupId);
  const ReportGroup* group = report->groups->GetGroup(index);
  if (group == nullptr || group->name.empty()) return section.groupId;
  return group->name + " [" + group->id + "]";
}

}  // namespace

void PropertyInspector::ShowSectionProperties(QuorvelSection* section) {
  const NameColumnFit fit(*this);
  CommitPendingEdit();
  m_pageSection = section;
  wxPropertyGridPage* page = RebuildPage(kSectionPageName);
  if (section == nullptr) return;
  page->Append(new wxPropertyCategory("Quorvels section"));
  page->Append(new wxStringProperty("Section name", wxPG_LABEL, section->name));
  page->Append(new WholeNumberTextProperty("Height", wxPG_LABEL, wxString::Format("%d", section->height)));
  wxPGProperty* background =
      page->Append(new wxColourProperty("Background color", wxPG_LABEL, section->backgroundColor));
  background->SetAutoUnspecified(true);
  if (!section->backgroundColor.IsOk()) background->SetValueToUnspecified();
  page->Append(new wxBoolProperty("Visible", wxPG_LABEL, section->visible));
  page->Append(new LongTextProperty("Visible when", wxPG_LABEL, section->visibleWhen));
  page->Append(new LongTextProperty("Hide when", wxPG_LABEL, section->hideWhen));
  if (section->kind == SectionKind::GroupHeader || section->kind == SectionKind::GroupFooter) {
    wxPGProperty* group = page->Append(
        new wxStringProperty("Group", wxPG_LABEL, SectionGroupText(m_host->GetInspectedReport(), *section)));
    page->SetPropertyReadOnly(group, true);
  }
}

bool PropertyInspector::ChangeSection(const wxString& row, const wxVariant& value) {
  QuorvelSection* section = m_host->GetSelectedSection();
  if (section == nullptr) return false;
  // An edit committed by the click that selected another section belongs
  // to the section the page shows, as long as that one is still there.
  if (section != m_pageSection) {
    const auto& sections = m_host->GetInspectedReport()->sections;
    if (std::find(sections.begin(), sections.end(), m_pageSection) == sections.end()) return false;
    section = m_pageSection;
  }
  if (row == "Section name") {
    section->name = VariantText(value);
  } else if (row == "Height") {
    // The row lets through only a text that reads whole.
    std::int32_t height = 0;
    if (!ReadWholeNumber(VariantText(value), height)) return false;
    // A band cannot be drawn or laid out with a negative height.
    if (height < 0) {
      ShowSectionProperties(section);
      ShowError(_("Section height cannot be negative."), _("Section height"));
      return false;
    }
    section->height = height;
  } else if (row == "Background color") {
    section->backgroundColor = VariantColour(value);
    section->brush = section->backgroundColor.IsOk() ? wxBrush(section->backgroundColor) : wxBrush();
  } else if (row == "Visible") {
    section->visible = VariantFlag(value);
  } else if (row == "Visible when") {
    section->visibleWhen = VariantText(value);
  } else if (row == "Hide when") {
    section->hideWhen = VariantText(value);
  }
  return true;
}
