#pragma once
// The explorer tree's texts and what a drag from it carries.

#include <wx/string.h>
#include <wx/treectrl.h>

inline constexpr const char* kExplorerRoot = "Quorvels";
inline constexpr const char* kLoadSchemaPlaceholder = "(load schema)";
inline constexpr const char* kLoadColumnsPlaceholder = "(load columns)";

// Image numbers of the tree icons.
namespace ExplorerImage {
enum Value : int {
  Category = 0,
  Root = 2,
  FirstToolboxItem = 3,
  Database = 11,
  Table = 12,
  Column = 13,
  Parameter = 14,
  Variable = 15,
  Group = 16,
  Summary = 17,
  Placeholder = 18,
};
}

// Position of item among its parent's children, 0 for the first; -1 when
// the item has no parent or is not found under it.
int ExplorerChildPosition(const wxTreeCtrl& tree, const wxTreeItemId& item);

// The drag text of a tree item (escaped so that the design page reads the
// names back as they are); empty when the item starts no drag.
wxString ExplorerDragText(const wxTreeCtrl& tree, const wxTreeItemId& item);
