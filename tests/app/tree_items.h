#pragma once
// Finding the explorer's items by their text, as a user reads them.

#include <wx/string.h>
#include <wx/treectrl.h>

namespace apptest {

// The first child of parent with that text, or an invalid item.
inline wxTreeItemId ChildNamed(const wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (tree.GetItemText(child) == text) return child;
  }
  return wxTreeItemId();
}

}  // namespace apptest
