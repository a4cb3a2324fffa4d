/*
 * Builds a section from its saved attributes, deriving isDetails from the kind and starting
 * canvasOffset at zero, and on destruction deletes each distinct non-null element it lists.
 */
#include "model/quorvel_section.h"

#include <unordered_set>

#include "model/drag_shape.h"

QuorvelSection::QuorvelSection(const wxString& name_, std::int32_t height_, std::int32_t top_, std::int32_t kind_,
                               bool visible_, std::int32_t order_, const wxColour& backgroundColor_,
                               const wxString& visibleWhen_, const wxString& hideWhen_)
    : name(name_),
      kind(kind_),
      top(top_),
      canvasOffset(0),
      height(height_),
      order(order_),
      isDetails(kind_ == SectionKind::Details),
      visible(visible_),
      backgroundColor(backgroundColor_),
      visibleWhen(visibleWhen_),
      hideWhen(hideWhen_) {}

QuorvelSection::~QuorvelSection() {
  std::unordered_set<DragShape*> seen;
  std::vector<DragShape*> owned;
  // shapes is emptied before the first delete runs, so while the elements are being destroyed the
  // section lists none of them.
  owned.swap(shapes);
  for (DragShape* shape : owned) {
    if (shape && seen.insert(shape).second) delete shape;
  }
}
