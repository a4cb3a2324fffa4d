/*
 * Keeps, per open report, what the explorer tree showed across its rebuilds. Leave walks the tree
 * before it is emptied and stores the expanded paths and, once SchemaListed reported a listing,
 * the tables and columns under "Database"; Enter puts them back after the tree is refilled.
 * m_shown is set only by Enter and cleared by Leave, so Leave stores something only after an Enter
 * for a report that is still open. States are keyed by report pointer and dropped in Leave once
 * their report is no longer open.
 */
#include "app/explorer_tree_memory.h"

#include <algorithm>
#include <functional>

#include "app/explorer_tree.h"
#include "app/explorer_tree_ctrl.h"
#include "model/quorvel.h"

namespace {

// Direct child whose text matches exactly; with duplicate texts the first wins, and no match gives
// an invalid id.
wxTreeItemId ChildNamed(const wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (tree.GetItemText(child) == text) return child;
  }
  return wxTreeItemId();
}

wxTreeItemId FirstChild(const wxTreeCtrl& tree, const wxTreeItemId& item) {
  wxTreeItemIdValue cookie;
  return tree.GetFirstChild(item, cookie);
}

bool IsPlaceholder(const wxString& text) { return text == kLoadSchemaPlaceholder || text == kLoadColumnsPlaceholder; }

}  // namespace

void ExplorerTreeMemory::Leave(const wxTreeCtrl& tree, const std::vector<const Quorvel*>& openReports) {
  const auto isOpen = [&](const Quorvel* report) {
    return std::find(openReports.begin(), openReports.end(), report) != openReports.end();
  };
  const wxTreeItemId root = tree.GetRootItem();
  if (m_shown != nullptr && isOpen(m_shown) && root.IsOk()) {
    State state;
    std::vector<wxString> path;
    // path holds the texts from the root down to the current item, and each expanded item with
    // children stores a copy: table "orders" open under "Database" gives {root text, "Database",
    // "orders"}.
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
      path.push_back(tree.GetItemText(item));
      if (tree.ItemHasChildren(item) && tree.IsExpanded(item)) state.expanded.push_back(path);
      wxTreeItemIdValue cookie;
      for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
           child = tree.GetNextChild(item, cookie))
        walk(child);
      path.pop_back();
    };
    walk(root);

    const wxTreeItemId database = ChildNamed(tree, root, "Database");
    const wxTreeItemId first = database.IsOk() ? FirstChild(tree, database) : wxTreeItemId();
    // A failed listing is tried again after a rebuild.
    if (!m_shownSchemaConnection.empty() && first.IsOk() && tree.GetItemText(first) != kLoadSchemaPlaceholder &&
        tree.GetItemText(first) != "(schema error)") {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId table = tree.GetFirstChild(database, cookie); table.IsOk();
           table = tree.GetNextChild(database, cookie)) {
        Node node{tree.GetItemText(table), tree.GetItemImage(table), {}};
        wxTreeItemIdValue inner;
        for (wxTreeItemId column = tree.GetFirstChild(table, inner); column.IsOk();
             column = tree.GetNextChild(table, inner)) {
          node.children.push_back({tree.GetItemText(column), tree.GetItemImage(column), {}});
        }
        // Stored as the load placeholder, so Enter leaves the table collapsed and expanding it
        // lists the columns again.
        if (node.children.size() == 1 && node.children.front().text == "(columns error)")
          node.children.front().text = kLoadColumnsPlaceholder;
        state.schema.push_back(std::move(node));
      }
      state.schemaConnection = m_shownSchemaConnection;
    }
    m_states[m_shown] = std::move(state);
  }
  // A closed report's address could be reused by a later report, which must not inherit its state.
  for (auto it = m_states.begin(); it != m_states.end();) {
    it = isOpen(it->first) ? std::next(it) : m_states.erase(it);
  }
  m_shown = nullptr;
  m_shownSchemaConnection.clear();
}

void ExplorerTreeMemory::Enter(ExplorerTreeCtrl& tree, const Quorvel* report) {
  m_shown = report;
  m_shownSchemaConnection.clear();
  const auto found = report != nullptr ? m_states.find(report) : m_states.end();
  const wxTreeItemId root = tree.GetRootItem();
  if (found == m_states.end() || !root.IsOk()) return;
  const State& state = found->second;

  const wxTreeItemId database = ChildNamed(tree, root, "Database");
  // Tables come back only if the report's connection string still equals the one they were listed
  // from.
  if (database.IsOk() && !state.schema.empty() && state.schemaConnection == report->connectionString) {
    tree.DeleteChildren(database);
    for (const Node& table : state.schema) {
      const wxTreeItemId item = tree.AppendItem(database, table.text, table.image);
      for (const Node& column : table.children) tree.AppendItem(item, column.text, column.image);
      // Presized labels spare the expansion its own measuring; a result of 0 leaves the expansion
      // to measure as usual.
      tree.MeasureChildLabels(item);
    }
    tree.MeasureChildLabels(database);
    // So the next Leave stores these tables again without a new listing.
    m_shownSchemaConnection = state.schemaConnection;
  }
  for (const std::vector<wxString>& path : state.expanded) {
    if (path.empty() || tree.GetItemText(root) != path.front()) continue;
    wxTreeItemId item = root;
    // Follows the stored texts level by level; a renamed or vanished step ends at an invalid item
    // and the path is skipped.
    for (size_t i = 1; i < path.size() && item.IsOk(); ++i) item = ChildNamed(tree, item, path[i]);
    if (!item.IsOk() || !tree.ItemHasChildren(item)) continue;
    // Expanding a node that waits for its listing would list it now.
    const wxTreeItemId first = FirstChild(tree, item);
    if (first.IsOk() && IsPlaceholder(tree.GetItemText(first))) continue;
    tree.Expand(item);
  }
}

void ExplorerTreeMemory::SchemaListed(const wxString& connectionString) { m_shownSchemaConnection = connectionString; }
