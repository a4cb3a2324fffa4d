// Section operations of the canvas: band order, insert, merge, delete and
// selecting a section's elements. None of them records an undo entry.

#include <algorithm>

#include "canvas/canvas.h"
#include "canvas/canvas_selection.h"
#include "canvas/design_host.h"
#include "canvas/design_page.h"
#include "canvas/report_canvases.h"
#include "canvas/rulers.h"
#include "canvas/section_layout.h"
#include "canvas/section_order.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

// Background of an inserted section: opaque white.
const wxColour kNewSectionBackground(255, 255, 255, 255);
constexpr int kNewSectionHeight = 80;  // 20 mm

// Removes every entry equal to value, not only the first.
template <typename T>
void Erase(std::vector<T>& list, const T& value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

// Returns the scrollable extent, or 0 with no report. The page only ever grows here; a smaller
// extent leaves pageSize as it is.
int MyCanvas::LayoutSections() {
  if (!report) return 0;
  const int extent = ScrollablePageExtent(LayOutSectionBands(report));
  // The separators follow the bands at once, so a press finds them before any paint.
  sectionSeparators.clear();
  for (const QuorvelSection* section : report->sections) {
    if (section) sectionSeparators.push_back(PageCoordinate(BandBottom(*section)));
  }
  if (pageSize.y < extent) {
    pageSize.y = extent;
    UpdateVirtualSize();
  }
  return extent;
}

// Null for a missing section, one not in the report, or the last one.
QuorvelSection* MyCanvas::NextSection(QuorvelSection* section) const {
  if (!report || !section) return nullptr;
  auto it = std::find(report->sections.begin(), report->sections.end(), section);
  if (it == report->sections.end() || ++it == report->sections.end()) return nullptr;
  return *it;
}

int MyCanvas::CountMatchingSections(QuorvelSection* section) const {
  if (!report || !section) return 0;
  return static_cast<int>(std::count_if(report->sections.begin(), report->sections.end(),
                                        [section](const QuorvelSection* s) { return SectionsMatch(section, s); }));
}

void MyCanvas::SortSections() {
  if (!report) return;
  std::vector<QuorvelSection*> sorted = report->sections;
  const std::int32_t groupCount = report->groups ? static_cast<std::int32_t>(report->groups->GetCount()) : 0;
  // A stable sort keeps the current order of sections whose keys are equal.
  std::stable_sort(sorted.begin(), sorted.end(), [this, groupCount](const QuorvelSection* a, const QuorvelSection* b) {
    return SectionOrderKey(a, report, groupCount) < SectionOrderKey(b, report, groupCount);
  });
  report->sections = std::move(sorted);
  report->InvalidateLayout();
  LayoutSections();
}

bool MyCanvas::InsertSectionBelow(QuorvelSection* section) {
  if (!report || !section) return false;
  auto it = std::find(report->sections.begin(), report->sections.end(), section);
  if (it == report->sections.end()) return false;

  // The new section's order is one past the highest among the matching sections, so sorting places
  // it after all of them.
  std::int32_t order = section->order;
  for (const QuorvelSection* other : report->sections) {
    if (SectionsMatch(section, other)) order = std::max(order, other->order);
  }
  auto* added = new QuorvelSection(section->name, kNewSectionHeight, 0, section->kind, true, order + 1,
                                   kNewSectionBackground, wxString(), wxString());
  added->isDetails = section->isDetails;
  added->groupId = section->groupId;
  report->sections.insert(it + 1, added);
  report->InvalidateLayout();

  selectedSection = added;
  if (designPage && designPage->frame) designPage->frame->ShowSectionProperties(added);
  LayoutSections();
  RefreshRulers(false);
  MarkReportModified();
  return true;
}

bool MyCanvas::MergeSectionBelow(QuorvelSection* section) {
  if (!report || !section) return false;
  LayoutSections();
  QuorvelSection* next = NextSection(section);
  if (!next || !SectionsMatch(section, next)) return false;

  // The shift is the distance between the two band tops, so the moved elements keep their place on
  // the page: tops 100 and 250 give 150, and an element at y 10 in the lower band goes to 160.
  const int shift = (next->top + next->canvasOffset) - (section->top + section->canvasOffset);
  for (DragShape* shape : next->shapes) {
    if (!shape) continue;
    section->shapes.push_back(shape);
    shape->section = section;
    shape->y += shift;
  }
  next->shapes.clear();
  // The merged band also takes the separator's height that used to lie between the two bands.
  section->height += next->height + kSectionSeparator;

  // Every canvas lets go of the lower section before it is erased and deleted.
  ForgetInEveryCanvas(report, {}, {next});
  Erase(report->sections, next);
  delete next;
  report->InvalidateLayout();

  selectedSection = section;
  if (designPage && designPage->frame) designPage->frame->ShowSectionProperties(section);
  LayoutSections();
  RefreshRulers(false);
  MarkReportModified();
  return true;
}

bool MyCanvas::DeleteSection(QuorvelSection* section) {
  if (!report || !section) return false;
  auto it = std::find(report->sections.begin(), report->sections.end(), section);
  if (it == report->sections.end()) return false;
  // The last section of the report, or the last one matching its kind, is never deleted.
  if (report->sections.size() < 2 || CountMatchingSections(section) < 2) return false;

  // The focus moves to the next section, or to the previous one when the deleted section is last.
  QuorvelSection* neighbour = (it + 1 != report->sections.end()) ? *(it + 1) : *(it - 1);

  // Every page of the report lets go of the section and its elements: hover,
  // selection and focus, their history, and entries that place elements in it.
  std::vector<DragShape*> freed;
  for (DragShape* shape : section->shapes) {
    if (shape) freed.push_back(shape);
  }
  ForgetInEveryCanvas(report, freed, {section});

  std::vector<DragShape*> shapes;
  shapes.swap(section->shapes);
  for (DragShape* shape : shapes) {
    if (!shape) continue;
    if (shape->kind == ShapeKind::SubReport) {
      Quorvel* sub = FindSubreportByName(shape->name);
      // A subreport is detached only when no other element still uses its name.
      if (sub && !SubreportNameInUse(report, shape->name, shape)) report->DetachSubreport(sub);
    }
    Erase(knownShapes, shape);
    delete shape;
  }
  report->sections.erase(it);
  delete section;
  report->InvalidateLayout();

  selectedSection = neighbour;
  if (designPage && designPage->frame) designPage->frame->ShowSectionProperties(neighbour);
  LayoutSections();
  RefreshRulers(false);
  MarkReportModified();
  return true;
}

// Replaces the selection with the section's non-null elements and focuses the last of them, or
// clears the focus when there are none.
void MyCanvas::SelectAllSectionObjects(QuorvelSection* section) {
  if (!report || !section) return;
  selection.clear();
  for (DragShape* shape : section->shapes) {
    if (shape) selection.push_back(shape);
  }
  focusedShape = selection.empty() ? nullptr : selection.back();
}

// Entries naming the section are dropped from both stacks. The elements they own are collected and
// deleted only after ForgetShapeHistory, so that no kept entry still points at them.
void MyCanvas::DropHistoryOfSection(QuorvelSection* section) {
  std::vector<DragShape*> released;
  for (auto* stack : {&undoStack, &redoStack}) {
    std::vector<CanvasUndoEntry> kept;
    for (CanvasUndoEntry& entry : *stack) {
      if (!entry.NamesSection(section)) {
        kept.push_back(std::move(entry));
        continue;
      }
      if (entry.ownsShapes) {
        for (const ShapePlacement& placement : entry.placements) {
          if (placement.shape) released.push_back(placement.shape);
        }
        entry.placements.clear();
        entry.ownsShapes = false;
      }
    }
    stack->swap(kept);
  }
  // Other entries (a move before the deletion, the insertion into another
  // band) still name the elements freed here: they go with them.
  for (DragShape* shape : released) {
    ForgetShapeHistory(shape);
    delete shape;
  }
  // Copies held for paste keep a pointer to the section they came from.
  for (DragShape* held : {clipboardShape, formatShape}) {
    if (held && held->section == section) held->section = nullptr;
  }
  if (leftRuler && leftRuler->menuSection == section) leftRuler->menuSection = nullptr;
}
