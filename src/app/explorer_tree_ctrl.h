// The explorer's tree control: the toolkit's generic tree, which measures the
// label of every newly shown item when a node expands, one text layout per
// label. Nodes with thousands of children (a database's tables) spend more on
// that than on the listing, so their labels are measured beforehand with one
// reused layout; the sizes are the toolkit's own to the pixel.
#pragma once

#include <wx/treectrl.h>

class ExplorerTreeCtrl : public wxTreeCtrl {
 public:
  using wxTreeCtrl::wxTreeCtrl;

  // Gives the direct children of parent their label sizes, so that expanding
  // parent measures nothing; labels in another font go through the toolkit's
  // own measuring. Returns the number of children sized, 0 when the fast
  // measuring is not available here (the expansion then measures as usual).
  size_t MeasureChildLabels(const wxTreeItemId& parent);
};
