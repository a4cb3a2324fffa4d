// The explorer's "&Add" and "&Delete" commands on the parameters, variables,
// groups and summaries of the current design tab's report.
#include <memory>
#include <vector>

#include "app/explorer_tree.h"
#include "app/quorvels_frame.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/report_canvases.h"
#include "model/drag_shape.h"
#include "model/list_items.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

MyCanvas* CanvasOf(MyScrolledWindow* page) { return page ? page->canvas : nullptr; }

// A category item sits right under the root. Checked by item, not by text:
// a database table may well be called "Variables".
bool IsCategoryItem(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  if (!item.IsOk()) return false;
  const wxTreeItemId parent = tree.GetItemParent(item);
  return parent.IsOk() && parent == tree.GetRootItem();
}

// Every page showing the report forgets the sections before they go, not
// only the current one: a subreport may be open in several tabs, and their
// undo and redo entries, selections and clipboards name these elements.
void DisposeOfSections(const Quorvel& report, std::vector<std::unique_ptr<QuorvelSection>>& sections) {
  std::vector<DragShape*> shapes;
  std::vector<QuorvelSection*> freed;
  for (const auto& section : sections) {
    freed.push_back(section.get());
    for (DragShape* shape : section->shapes) {
      if (shape) shapes.push_back(shape);
    }
  }
  ForgetInEveryCanvas(&report, shapes, freed);
  sections.clear();
}

}  // namespace

void QuorvelsFrame::OnAddListItem(wxCommandEvent&) {
  MyCanvas* canvas = CanvasOf(m_currentDesignPage);
  Quorvel* report = CurrentReport();
  const wxTreeItemId item = m_tree->GetSelection();
  if (!canvas || !report || !IsCategoryItem(*m_tree, item)) return;
  const wxString category = m_tree->GetItemText(item);

  if (category == "Groups") {
    const wxString id = AddNewGroup(*report);
    canvas->SortSections();
    canvas->RefreshRulers(false);
    FillTree(report);
    m_selectedListItemId = id;
    ShowListItemProperties("Groups", id);
    SetReportModified(report, true);
    RefreshDesignPage();
    return;
  }

  wxString name;
  int image = 0;
  if (category == "Summaries") {
    name = AddNewSummary(*report);
    image = ExplorerImage::Summary;
  } else if (category == "Variables") {
    name = AddNewVariable(*report);
    image = ExplorerImage::Variable;
  } else if (category == "Parameters") {
    name = AddNewParameter(*report);
    image = ExplorerImage::Parameter;
  } else {
    return;
  }
  m_tree->AppendItem(item, name, image);
  m_tree->Expand(item);
  SetReportModified(report, true);
}

void QuorvelsFrame::OnDeleteListItem(wxCommandEvent&) {
  MyCanvas* canvas = CanvasOf(m_currentDesignPage);
  Quorvel* report = CurrentReport();
  const wxTreeItemId item = m_tree->GetSelection();
  if (!canvas || !report || !item.IsOk()) return;
  const wxTreeItemId parent = m_tree->GetItemParent(item);
  if (!IsCategoryItem(*m_tree, parent)) return;
  const int position = ExplorerChildPosition(*m_tree, item);
  if (position < 0) return;
  const wxString category = m_tree->GetItemText(parent);
  const auto index = static_cast<size_t>(position);

  if (category == "Groups") {
    if (!report->groups || !report->groups->GetGroup(position)) return;
    // No page may go on showing a section or an element that is about to go.
    ShowReportProperties();
    canvas->ResetInteraction();
    std::vector<std::unique_ptr<QuorvelSection>> removed;
    if (!RemoveReportGroup(*report, position, &removed)) return;
    canvas->selectedSection = report->sections.empty() ? nullptr : report->sections.front();
    DisposeOfSections(*report, removed);
    canvas->SortSections();
    canvas->RefreshRulers(false);
    FillTree(report);
    SetReportModified(report, true);
    ShowReportProperties();
    RefreshDesignPage();
    return;
  }

  bool removed = false;
  if (category == "Variables") {
    removed = report->variables && report->variables->Remove(index);
  } else if (category == "Summaries") {
    removed = report->summaries && report->summaries->Remove(index);
  } else if (category == "Parameters") {
    removed = report->parameters && report->parameters->Remove(index);
  }
  if (!removed) return;
  // The tree would otherwise select a neighbour once idle and open its page.
  m_tree->SelectItem(parent);
  m_tree->Delete(item);
  SetReportModified(report, true);
  ShowReportProperties();
}
