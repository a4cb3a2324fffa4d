// The explorer tree of the main window: the report's toolbox, database,
// parameters, variables, groups and summaries, loaded lazily where the
// database is concerned.
#include "app/explorer_tree.h"

#include <wx/arrstr.h>
#include <wx/dnd.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include "app/app_services.h"
#include "app/quorvels_frame.h"
#include "base/debug_log.h"
#include "canvas/canvas.h"
#include "canvas/design_page.h"
#include "canvas/designer_drag_text.h"
#include "db/schema/schema_listing.h"
#include "model/quorvel.h"
#include "model/report_tables.h"
#include "run_support/server_types.h"

namespace {

// Order matters: FillTree gives the i-th entry the image FirstToolboxItem + i, so the seventh
// entry, Barcode 2D, gets FirstToolboxItem + 6.
const char* const kToolboxItems[] = {"Label", "Frame", "Line", "Image", "Chart", "Barcode 1D", "Barcode 2D",
                                     "Sub report"};

wxString Quoted(const wxString& text) { return "\"" + text + "\""; }
wxString Milliseconds(const wxStopWatch& watch) { return wxString::Format("%ld", watch.Time()); }

wxString ServerTypeOf(const Quorvel* report) {
  return report ? ServerTypeFromConnectionString(report->connectionString) : wxString();
}

// These are the four list categories whose children show list item properties and get the list
// item popup.
bool IsListCategory(const wxString& text) {
  return text == "Variables" || text == "Summaries" || text == "Parameters" || text == "Groups";
}

wxString TextOf(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  return item.IsOk() ? tree.GetItemText(item) : wxString();
}

wxTreeItemId ParentOf(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  return item.IsOk() ? tree.GetItemParent(item) : wxTreeItemId();
}

// A category is one of the four list headings right under the root; a table
// or column of the same name further down is not.
bool IsCategoryItem(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  return item.IsOk() && tree.GetItemParent(item).IsOk() && tree.GetItemParent(item) == tree.GetRootItem() &&
         IsListCategory(tree.GetItemText(item));
}

wxTreeItemId FirstChild(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  wxTreeItemIdValue cookie;
  return tree.GetFirstChild(item, cookie);
}

}  // namespace

// Walks the parent's children from the first one, returning the item's index, or -1 for the root
// or for an item not found. For groups, this index is the group's position passed to GetGroup.
int ExplorerChildPosition(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  const wxTreeItemId parent = ParentOf(tree, item);
  if (!parent.IsOk()) return -1;
  wxTreeItemIdValue cookie;
  int index = 0;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie), ++index) {
    if (child == item) return index;
  }
  return -1;
}

wxString ExplorerDragText(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  const wxTreeItemId parent = ParentOf(tree, item);
  // The root, and placeholder or error items (whose labels start with "("), give no drag text.
  if (!item.IsOk() || !parent.IsOk()) return wxString();
  const wxString text = tree.GetItemText(item);
  if (text.StartsWith("(")) return wxString();
  const wxString parentText = tree.GetItemText(parent);
  // A toolbox entry drags as its kind alone; a database column as "Database", table, column; a
  // parameter, variable or summary as category and name; anything else, groups included, as
  // nothing.
  if (parentText == "Standards") return JoinDesignerDragText({text});
  const wxTreeItemId grandparent = tree.GetItemParent(parent);
  // A table item's grandparent is the root, not Database, so only column items reach this branch.
  if (grandparent.IsOk() && tree.GetItemText(grandparent) == "Database") {
    return JoinDesignerDragText({"Database", parentText, text});
  }
  if (parentText == "Variables" || parentText == "Parameters" || parentText == "Summaries") {
    return JoinDesignerDragText({parentText, text});
  }
  return wxString();
}

void QuorvelsFrame::FillTree(Quorvel* report) {
  FreezeGuard frozen(m_tree);
  wxStopWatch watch;
  DebugLog("[UI FillTree] start report=" + Quoted(report ? report->name : wxString()) +
           " activeServer=" + Quoted(ServerTypeOf(report)));

  // Leave runs while the old items still exist, before DeleteAllItems; Enter runs only once the
  // new tree is complete.
  m_treeMemory.Leave(*m_tree, OpenReports());
  m_tree->DeleteAllItems();
  const wxTreeItemId root = m_tree->AddRoot(kExplorerRoot, ExplorerImage::Root);

  const wxTreeItemId standards = m_tree->AppendItem(root, "Standards", ExplorerImage::Category);
  int image = ExplorerImage::FirstToolboxItem;
  for (const char* kind : kToolboxItems) m_tree->AppendItem(standards, kind, image++);

  const wxTreeItemId database = m_tree->AppendItem(root, "Database", ExplorerImage::Database);
  // The Database node gets a single placeholder child so that it can be expanded; its tables are
  // listed only when OnTreeItemExpanding sees that placeholder.
  m_tree->AppendItem(database, kLoadSchemaPlaceholder, ExplorerImage::Placeholder);
  DebugLog("[UI FillTree] database schema deferred");

  const wxTreeItemId parameters = m_tree->AppendItem(root, "Parameters", ExplorerImage::Category);
  const wxTreeItemId variables = m_tree->AppendItem(root, "Variables", ExplorerImage::Category);
  const wxTreeItemId groups = m_tree->AppendItem(root, "Groups", ExplorerImage::Category);
  const wxTreeItemId summaries = m_tree->AppendItem(root, "Summaries", ExplorerImage::Category);
  if (report && report->parameters) {
    for (const wxString& name : report->parameters->names) {
      m_tree->AppendItem(parameters, name, ExplorerImage::Parameter);
    }
  }
  if (report && report->variables) {
    for (const wxString& name : report->variables->names) {
      m_tree->AppendItem(variables, name, ExplorerImage::Variable);
    }
  }
  if (report && report->groups) {
    // Groups are appended in report order, so a group's child index equals its GetGroup index in
    // OnTreeSelChanged.
    for (const ReportGroup& group : report->groups->groups) {
      // A group without a name is listed by its id.
      m_tree->AppendItem(groups, group.name.empty() ? group.id : group.name, ExplorerImage::Group);
    }
  }
  m_tree->Expand(groups);
  if (report && report->summaries) {
    for (const wxString& name : report->summaries->names) {
      m_tree->AppendItem(summaries, name, ExplorerImage::Summary);
    }
  }
  m_tree->Expand(summaries);
  m_tree->Expand(root);
  m_treeMemory.Enter(*m_tree, report);
  DebugLog("[UI FillTree] done elapsedMs=" + Milliseconds(watch));
}

void QuorvelsFrame::LoadDatabaseTables(const wxTreeItemId& item, Quorvel* report) {
  FreezeGuard frozen(m_tree);
  if (!item.IsOk() || !report) return;
  wxStopWatch watch;
  DebugLog("[UI DatabaseTree] tables load start report=" + Quoted(report->name) +
           " activeServer=" + Quoted(ServerTypeOf(report)));
  // The placeholder is removed before listing. On failure the node then holds "(schema error)",
  // and since its first child is no longer the placeholder, it is not reloaded on the next expand.
  m_tree->DeleteChildren(item);
  wxArrayString tables;
  wxString error;
  if (ListTables(report->connectionString, &tables, &error)) {
    for (const wxString& table : tables) {
      const wxTreeItemId node = m_tree->AppendItem(item, table, ExplorerImage::Table);
      // Each table gets a column placeholder, so its columns load only when that table is
      // expanded.
      m_tree->AppendItem(node, kLoadColumnsPlaceholder, ExplorerImage::Placeholder);
    }
    m_tree->MeasureChildLabels(item);
    // SchemaListed is told the connection string only after a successful listing.
    m_treeMemory.SchemaListed(report->connectionString);
    DebugLog(wxString::Format("[UI DatabaseTree] tables load ok tables=%zu elapsedMs=", tables.size()) +
             Milliseconds(watch));
    return;
  }
  m_tree->AppendItem(item, "(schema error)", ExplorerImage::Placeholder);
  DebugLog("[UI DatabaseTree] tables load error elapsedMs=" + Milliseconds(watch) + " message=" + Quoted(error));
  // An empty error message shows no box; the tree still shows the error item.
  if (!error.empty()) ShowMessage(error, "Message", wxOK | wxCENTRE);
}

void QuorvelsFrame::LoadTableColumns(const wxTreeItemId& item, Quorvel* report, const wxString& table) {
  FreezeGuard frozen(m_tree);
  if (!item.IsOk() || !report || table.empty()) return;
  wxStopWatch watch;
  DebugLog("[UI DatabaseTree] columns load start table=" + Quoted(table));
  m_tree->DeleteChildren(item);
  wxArrayString columns;
  wxString error;
  if (ListColumns(report->connectionString, table, &columns, &error)) {
    for (const wxString& column : columns) m_tree->AppendItem(item, column, ExplorerImage::Column);
    // A table with no columns gets an "(empty)" item, so the expanded node is not left bare.
    if (columns.empty()) m_tree->AppendItem(item, "(empty)", ExplorerImage::Placeholder);
    m_tree->MeasureChildLabels(item);
    DebugLog("[UI DatabaseTree] columns load ok table=" + Quoted(table) +
             wxString::Format(" columns=%zu elapsedMs=", columns.size()) + Milliseconds(watch));
    return;
  }
  m_tree->AppendItem(item, "(columns error)", ExplorerImage::Placeholder);
  DebugLog("[UI DatabaseTree] columns load error table=" + Quoted(table) + " elapsedMs=" + Milliseconds(watch) +
           " message=" + Quoted(error));
  if (!error.empty()) ShowMessage(error, "Message", wxOK | wxCENTRE);
}

void QuorvelsFrame::OnTreeItemExpanding(wxTreeEvent& event) {
  // Skip lets the expansion go on, whatever is loaded here.
  event.Skip();
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk()) return;
  const wxTreeItemId first = FirstChild(*m_tree, item);
  Quorvel* report = CurrentReport();
  if (!first.IsOk() || !report) return;
  const wxString firstText = m_tree->GetItemText(first);
  // The first child decides: only a node still holding its placeholder is loaded, so each list is
  // fetched at most once per tree fill. A table node is recognised by its parent's label being
  // Database.
  if (m_tree->GetItemText(item) == "Database" && firstText == kLoadSchemaPlaceholder) {
    LoadDatabaseTables(item, report);
  } else if (TextOf(*m_tree, ParentOf(*m_tree, item)) == "Database" && firstText == kLoadColumnsPlaceholder) {
    LoadTableColumns(item, report, m_tree->GetItemText(item));
  }
}

void QuorvelsFrame::OnTreeSelChanged(wxTreeEvent& event) {
  const wxTreeItemId item = m_tree->GetSelection();
  if (!item.IsOk()) return;
  const wxTreeItemId parent = m_tree->GetItemParent(item);
  const wxString parentText = TextOf(*m_tree, parent);
  // Anything not directly under one of the four categories shows the report's properties; this
  // includes the categories themselves, the toolbox items and the database items.
  if (!IsCategoryItem(*m_tree, parent)) {
    ShowReportProperties();
    return;
  }
  m_selectedListItemName = m_tree->GetItemText(item);
  // The id is cleared for every category and set only for groups. A group is found by the item's
  // position, and its stored id, not the shown text, identifies it.
  m_selectedListItemId.clear();
  if (parentText == "Groups") {
    Quorvel* report = CurrentReport();
    const ReportGroup* group =
        report && report->groups ? report->groups->GetGroup(ExplorerChildPosition(*m_tree, item)) : nullptr;
    if (!group) {
      ShowReportProperties();
      return;
    }
    m_selectedListItemId = group->id;
    ShowListItemProperties("Groups", group->id);
    return;
  }
  ShowListItemProperties(parentText, m_selectedListItemName);
}

void QuorvelsFrame::OnTreeItemMenu(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (item.IsOk()) {
    m_tree->SelectItem(item);
    // An item under a category gets the item popup, a category itself gets the category popup, and
    // any other item gets none.
    if (IsCategoryItem(*m_tree, m_tree->GetItemParent(item))) {
      m_tree->PopupMenu(&m_listItemPopup, event.GetPoint());
    } else if (IsCategoryItem(*m_tree, item)) {
      m_tree->PopupMenu(&m_listCategoryPopup, event.GetPoint());
    }
  }
  event.Skip();
}

void QuorvelsFrame::OnTreeBeginDrag(wxTreeEvent& event) {
  const wxString text = ExplorerDragText(*m_tree, event.GetItem());
  // An item without drag text cannot be dragged; any other item is dragged as that text, copy
  // only, and DoDragDrop returns only when the drop ends.
  if (text.empty()) return;
  wxTextDataObject data(text);
  wxDropSource source(data, m_tree);
  source.DoDragDrop(wxDrag_CopyOnly);
}
