// Band order keys, captions, and inserting, merging, deleting and selecting
// the elements of sections on a small report.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "canvas/section_captions.h"
#include "canvas/section_order.h"
#include "design_page_fixture.h"
#include "model/report_tables.h"

namespace canvastest {
namespace {

// Appends a group to the report's group table; the order of calls sets each group's position
// there, which the order keys and captions below rely on.
void AddGroup(Quorvel& report, const wxString& id, const wxString& name) {
  ReportGroup group;
  group.id = id;
  group.name = name;
  report.groups->groups.push_back(group);
}

// Adds a 40-unit group band and ties it to a group id; only GroupHeader gets its own name, every
// other kind is named GroupFooter.
QuorvelSection* GroupSection(Quorvel& report, int kind, const wxString& groupId) {
  QuorvelSection* section =
      AddSection(report, kind == SectionKind::GroupHeader ? "GroupHeader" : "GroupFooter", kind, 40);
  section->groupId = groupId;
  return section;
}

// Group headers count up from 2000 by the group's place in the table, so g_region, g_customer and
// g_order give 2000, 2001 and 2002, while footers count down from 5000 so the innermost group
// comes first. A group id is also matched against group names, and an empty or unknown id lands
// after every known group, at 2003 or 5003. An unknown kind such as 42 sorts last at 9000, as does
// a null section.
TEST(SectionOrder, KeysFollowTheBandOrderAndTheGroupTable) {
  Quorvel report("keys");
  AddGroup(report, "g_region", "Region");
  AddGroup(report, "g_customer", "Customer");
  AddGroup(report, "g_order", "Order");
  const struct {
    int kind;
    const char* groupId;
    std::int32_t key;
  } cases[] = {
      {SectionKind::ReportHeader, "", 0},
      {SectionKind::PageHeader, "", 1000},
      {SectionKind::GroupHeader, "g_region", 2000},
      {SectionKind::GroupHeader, "g_order", 2002},
      {SectionKind::GroupHeader, "Customer", 2001},  // found by name
      {SectionKind::GroupHeader, "", 2003},
      {SectionKind::GroupHeader, "nowhere", 2003},
      {SectionKind::Details, "", 4000},
      {SectionKind::GroupFooter, "g_order", 5000},   // innermost footer first
      {SectionKind::GroupFooter, "g_region", 5002},
      {SectionKind::GroupFooter, "nowhere", 5003},
      {SectionKind::ReportFooter, "", 7000},
      {SectionKind::PageFooter, "", 8000},
      {42, "", 9000},
  };
  for (const auto& c : cases) {
    // A fresh section for each case, so only the kind and group id differ between cases.
    QuorvelSection section("s", 10, 0, c.kind, true, 0, *wxWHITE, "", "");
    section.groupId = c.groupId;
    EXPECT_EQ(SectionOrderKey(&section, &report, 3), c.key) << c.kind << " " << c.groupId;
  }
  EXPECT_EQ(SectionOrderKey(nullptr, &report, 3), 9000);
}

// Twins need the same kind and details flag. Plain names compare without case, so Details and
// DETAILS match even though their order, colour and condition differ. Group bands are matched by
// group id instead of name, and the id must match exactly.
TEST(SectionOrder, TwinsShareKindDetailsFlagAndNameOrGroup) {
  QuorvelSection details("Details", 10, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  QuorvelSection details2("DETAILS", 10, 0, SectionKind::Details, true, 1, *wxRED, "x", "");
  QuorvelSection other("Other", 10, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  QuorvelSection footer("Details", 10, 0, SectionKind::ReportFooter, true, 0, *wxWHITE, "", "");
  QuorvelSection gh1("GroupHeader", 10, 0, SectionKind::GroupHeader, true, 0, *wxWHITE, "", "");
  QuorvelSection gh2("Other name", 10, 0, SectionKind::GroupHeader, true, 0, *wxWHITE, "", "");
  QuorvelSection gh3("GroupHeader", 10, 0, SectionKind::GroupHeader, true, 0, *wxWHITE, "", "");
  gh1.groupId = "g1";
  gh2.groupId = "g1";
  gh3.groupId = "G1";
  EXPECT_TRUE(SectionsMatch(&details, &details));
  EXPECT_TRUE(SectionsMatch(&details, &details2));
  EXPECT_FALSE(SectionsMatch(&details, &other));
  EXPECT_FALSE(SectionsMatch(&details, &footer));
  EXPECT_TRUE(SectionsMatch(&gh1, &gh2));   // the group decides, not the name
  EXPECT_FALSE(SectionsMatch(&gh1, &gh3));  // group ids compare exactly
  EXPECT_FALSE(SectionsMatch(&details, nullptr));
  details2.isDetails = false;
  EXPECT_FALSE(SectionsMatch(&details, &details2));
}

// Standard band names shorten to their initials whatever their case, and any other name is kept
// whole. A nonzero order is added after a space in the short caption and after an underscore in
// the long one, as in "D 2" and "Details_2". Group bands show the group's name, found by id or by
// name without case. If the group's name is blank, or the group is unknown, the id itself is
// shown.
TEST(SectionCaptions, ShortCaptionsAndTooltips) {
  Quorvel report("captions");
  AddGroup(report, "g_customer", "Customer");
  AddGroup(report, "g_blank", "");
  const struct {
    const char* name;
    int kind;
    const char* groupId;
    int order;
    const char* shortCaption;
    const char* caption;
  } cases[] = {
      {"Details", SectionKind::Details, "", 2, "D 2", "Details_2"},
      {"Details", SectionKind::Details, "", 0, "D", "Details"},
      {"reportheader", SectionKind::ReportHeader, "", 0, "RH", "reportheader"},
      {"PageHeader", SectionKind::PageHeader, "", 1, "PH 1", "PageHeader_1"},
      {"ReportFooter", SectionKind::ReportFooter, "", 0, "RF", "ReportFooter"},
      {"PageFooter", SectionKind::PageFooter, "", 0, "PF", "PageFooter"},
      {"Summary", SectionKind::Details, "", 0, "Summary", "Summary"},
      {"GroupHeader", SectionKind::GroupHeader, "g_customer", 0, "GH Customer", "Group Header: Customer"},
      {"GroupHeader", SectionKind::GroupHeader, "customer", 0, "GH Customer", "Group Header: Customer"},
      {"GroupFooter", SectionKind::GroupFooter, "g_customer", 3, "GF Customer 3", "Group Footer: Customer_3"},
      {"GroupFooter", SectionKind::GroupFooter, "g_blank", 0, "GF g_blank", "Group Footer: g_blank"},
      {"GroupHeader", SectionKind::GroupHeader, "lost", 0, "GH lost", "Group Header: lost"},
      {"GroupHeader", SectionKind::GroupHeader, "", 0, "GH ", "Group Header: "},
  };
  for (const auto& c : cases) {
    QuorvelSection section(c.name, 10, 0, c.kind, true, c.order, *wxWHITE, "", "");
    section.groupId = c.groupId;
    EXPECT_EQ(SectionShortCaption(&section, &report), c.shortCaption) << c.name << " " << c.groupId;
    EXPECT_EQ(SectionCaption(&section, &report), c.caption) << c.name << " " << c.groupId;
  }
  EXPECT_EQ(SectionCaption(nullptr, &report), "");
  EXPECT_EQ(SectionShortCaption(nullptr, &report), "");
}

// Elements that note their deletion, to see what the operations free.
class CountedShape : public DragShape {
 public:
  // A label with no text, placed in the given section; the multiset is held by reference and must
  // outlive every instance.
  CountedShape(const wxString& name, QuorvelSection* section, std::multiset<wxString>& deleted)
      : DragShape(ShapeKind::Label, name, "", section), deleted_(deleted) {}
  // A multiset records each deletion separately, so an element freed twice would show up twice.
  ~CountedShape() override { deleted_.insert(name); }

 private:
  std::multiset<wxString>& deleted_;
};

class SectionOperations : public DesignPageTest {
 protected:
  // Three bands of 100, 200 and 60 units, in the order header, details, page footer.
  void SetUp() override {
    report_ = new Quorvel("sections");
    header_ = AddSection(*report_, "ReportHeader", SectionKind::ReportHeader, 100);
    details_ = AddSection(*report_, "Details", SectionKind::Details, 200);
    footer_ = AddSection(*report_, "PageFooter", SectionKind::PageFooter, 60);
    MakePage(report_, 190, 100);  // 400 units high: smaller than some results below
  }

  // The report's own vector, so the tests can reorder it in place or compare it whole.
  std::vector<QuorvelSection*>& Sections() { return report_->sections; }

  std::multiset<wxString> deleted_;  // outlives the page, whose history may still free counted elements
  Quorvel* report_ = nullptr;
  QuorvelSection* header_ = nullptr;
  QuorvelSection* details_ = nullptr;
  QuorvelSection* footer_ = nullptr;
};

// Sorting must leave the two Details bands in the order they were added, since they share key
// 4000. It must also put inner group footers before outer ones and the page footer after the
// report footer.
TEST_F(SectionOperations, SortPutsSectionsIntoBandOrderStably) {
  AddGroup(*report_, "g1", "Outer");
  AddGroup(*report_, "g2", "Inner");
  QuorvelSection* lostFooter = GroupSection(*report_, SectionKind::GroupFooter, "nowhere");
  QuorvelSection* outerFooter = GroupSection(*report_, SectionKind::GroupFooter, "g1");
  QuorvelSection* innerHeader = GroupSection(*report_, SectionKind::GroupHeader, "g2");
  QuorvelSection* details2 = AddSection(*report_, "Details", SectionKind::Details, 30);
  QuorvelSection* reportFooter = AddSection(*report_, "ReportFooter", SectionKind::ReportFooter, 30);
  QuorvelSection* innerFooter = GroupSection(*report_, SectionKind::GroupFooter, "g2");
  QuorvelSection* outerHeader = GroupSection(*report_, SectionKind::GroupHeader, "g1");
  // Start from PageFooter, Details, ReportHeader, ...
  std::swap(Sections()[0], Sections()[2]);
  const int heightBefore = Canvas()->pageSize.y;
  Canvas()->SortSections();
  const std::vector<QuorvelSection*> expected = {header_,      outerHeader, innerHeader, details_,    details2,
                                                 innerFooter,  outerFooter, lostFooter,  reportFooter, footer_};
  EXPECT_EQ(Sections(), expected);
  // Each top is the sum of the band heights above it, and each canvas offset adds 4 units of
  // separator per band above, so the k-th band sits at 4k.
  int top = 0;
  for (size_t k = 0; k < Sections().size(); ++k) {
    EXPECT_EQ(Sections()[k]->top, top);
    EXPECT_EQ(Sections()[k]->canvasOffset, 4 * static_cast<int>(k));
    top += Sections()[k]->height;
  }
  // 590 units of bands plus 40 of separators outgrow the 400-unit page.
  EXPECT_EQ(Canvas()->pageSize.y, std::max(heightBefore, top + 40));
  EXPECT_EQ(host_.modifiedCount, 0);  // the callers mark the report
}

// The twin goes directly below its source with a default height of 80. Colour and visibility
// condition are not copied: it comes back white with no condition. Its top is 100 + 200 = 300 and
// its offset 8, since it is the third band.
TEST_F(SectionOperations, InsertBelowAddsATwinWithTheNextOrder) {
  details_->groupId = "";
  details_->backgroundColor = *wxRED;
  details_->visibleWhen = "x > 1";
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  ASSERT_EQ(Sections().size(), 4u);
  // Index 2 is the slot just below Details, ahead of the page footer.
  QuorvelSection* added = Sections()[2];
  EXPECT_EQ(added->name, "Details");
  EXPECT_EQ(added->kind, SectionKind::Details);
  EXPECT_EQ(added->order, 1);
  EXPECT_EQ(added->height, 80);
  EXPECT_TRUE(added->visible);
  EXPECT_TRUE(added->isDetails);
  EXPECT_EQ(added->backgroundColor, wxColour(255, 255, 255));
  EXPECT_TRUE(added->visibleWhen.empty());
  EXPECT_EQ(added->top, 300);
  EXPECT_EQ(added->canvasOffset, 8);
  EXPECT_EQ(SectionShortCaption(added, report_), "D 1");
  EXPECT_EQ(Canvas()->selectedSection, added);
  EXPECT_EQ(host_.shownSections.back(), added);
  EXPECT_EQ(host_.modifiedReport, report_);
  EXPECT_EQ(host_.modifiedCount, 1);
  // Again below either twin: the largest order plus one, wherever it goes.
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  EXPECT_EQ(Sections()[2]->order, 2);
  ASSERT_TRUE(Canvas()->InsertSectionBelow(added));
  EXPECT_EQ(Sections()[4]->order, 3);
  EXPECT_EQ(Sections()[5], footer_);
  // 100 + 200 + 3 x 80 + 60 of bands and 6 separators: more than the page.
  EXPECT_EQ(Canvas()->pageSize.y, 600 + 24);

  // A section that is not in the report is refused, as is null.
  QuorvelSection stranger("Details", 10, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  EXPECT_FALSE(Canvas()->InsertSectionBelow(&stranger));
  EXPECT_FALSE(Canvas()->InsertSectionBelow(nullptr));
}

// A group band's twin keeps the group id, so its caption names the same group with order 1.
TEST_F(SectionOperations, InsertCopiesTheGroupOfAGroupSection) {
  AddGroup(*report_, "g1", "Customer");
  QuorvelSection* header = GroupSection(*report_, SectionKind::GroupHeader, "g1");
  ASSERT_TRUE(Canvas()->InsertSectionBelow(header));
  EXPECT_EQ(Sections().back()->groupId, "g1");
  EXPECT_EQ(SectionShortCaption(Sections().back(), report_), "GH Customer 1");
}

// Merging moves the lower twin's elements into the upper one. The upper band grows by the lower's
// height plus one 4-unit separator: 200 + 80 + 4 = 284.
TEST_F(SectionOperations, MergeKeepsTheElementsWhereTheyWereOnThePage) {
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  QuorvelSection* lower = Sections()[2];
  DragShape* upperShape = AddShape(details_, ShapeKind::Label, "upper", 10, 10, 50, 20);
  DragShape* lowerShape = AddShape(lower, ShapeKind::Label, "lower", 30, 15, 50, 20);
  Canvas()->selection = {lowerShape};
  Canvas()->LayoutSections();
  // Page y is top + offset + element y: before the merge 300 + 8 + 15 = 323, and after it 100 + 4
  // + 219 = 323.
  const int pageYBefore = lower->top + lower->canvasOffset + lowerShape->y;
  // Refused across kinds or names.
  EXPECT_FALSE(Canvas()->MergeSectionBelow(header_));
  EXPECT_FALSE(Canvas()->MergeSectionBelow(lower));  // next is the page footer
  const int modifiedBefore = host_.modifiedCount;

  ASSERT_TRUE(Canvas()->MergeSectionBelow(details_));
  EXPECT_EQ(Sections(), (std::vector<QuorvelSection*>{header_, details_, footer_}));
  EXPECT_EQ(details_->height, 200 + 80 + 4);
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{upperShape, lowerShape}));
  EXPECT_EQ(lowerShape->section, details_);
  // The element's y is shifted by the upper band's former height plus the separator: 15 + 200 + 4.
  EXPECT_EQ(lowerShape->y, 15 + 200 + 4);
  EXPECT_EQ(details_->top + details_->canvasOffset + lowerShape->y, pageYBefore);
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{lowerShape}));
  EXPECT_EQ(Canvas()->selectedSection, details_);
  EXPECT_EQ(host_.modifiedCount, modifiedBefore + 1);
  EXPECT_EQ(footer_->top, 100 + 284);
}

// History entries that name the merged-away section are dropped, and the elements they own are
// freed with them. Entries naming other sections, here the redo entry for the header, stay.
TEST_F(SectionOperations, MergeDropsTheHistoryOfTheMergedSection) {
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  QuorvelSection* lower = Sections()[2];
  std::multiset<wxString>& deleted = deleted_;
  // A removed element kept alive by an undo entry that names the lower section.
  CanvasUndoEntry removed;
  removed.action = CanvasUndoAction::Removed;
  removed.placements.push_back({new CountedShape("kept", nullptr, deleted), lower, 0});
  removed.ownsShapes = true;
  Canvas()->undoStack.push_back(removed);
  CanvasUndoEntry other;
  other.action = CanvasUndoAction::Removed;
  other.placements.push_back({new CountedShape("elsewhere", nullptr, deleted), header_, 0});
  other.ownsShapes = true;
  Canvas()->redoStack.push_back(other);

  ASSERT_TRUE(Canvas()->MergeSectionBelow(details_));
  EXPECT_EQ(deleted, (std::multiset<wxString>{"kept"}));
  EXPECT_TRUE(Canvas()->undoStack.empty());
  ASSERT_EQ(Canvas()->redoStack.size(), 1u);
  EXPECT_EQ(Canvas()->redoStack[0].placements[0].section, header_);
}

// An element deleted into the history and then freed with its section must
// take every other entry naming it along: a move recorded before the
// deletion, or its insertion into another band.
TEST_F(SectionOperations, FreeingAHeldElementDropsEveryEntryNamingIt) {
  // Each pass adds a fresh twin, because the previous pass removed its lower band again by merge
  // or delete.
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merge" : "delete");
    deleted_.clear();
    ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
    QuorvelSection* lower = Sections()[2];
    Canvas()->LayoutSections();

    // Inserted into the upper Details, then dragged into the lower one.
    Canvas()->SnapshotShapeList();
    auto* moved = new CountedShape("moved", details_, deleted_);
    details_->shapes.push_back(moved);
    Canvas()->RecordAddedShapes();
    details_->shapes.clear();
    lower->shapes.push_back(moved);
    moved->section = lower;
    // Nudged, then deleted: the deletion owns it.
    Canvas()->SelectOnly(moved);
    Canvas()->BeginGeometryChange();
    moved->x += 5;
    Canvas()->EndGeometryChange();
    ASSERT_TRUE(Canvas()->DeleteSelected());
    ASSERT_EQ(Canvas()->undoStack.size(), 3u);

    ASSERT_TRUE(merge ? Canvas()->MergeSectionBelow(details_) : Canvas()->DeleteSection(lower));
    EXPECT_EQ(deleted_, (std::multiset<wxString>{"moved"}));
    for (const CanvasUndoEntry& entry : Canvas()->undoStack) EXPECT_FALSE(entry.NamesShape(moved));
    // Every entry named the freed element, so none is left and Undo has nothing to do.
    ASSERT_TRUE(Canvas()->undoStack.empty());
    EXPECT_FALSE(Canvas()->Undo());
  }
}

// The same for an insertion undone into the redo history.
TEST_F(SectionOperations, FreeingAnUndoneInsertionDropsItsRedoMoves) {
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  QuorvelSection* lower = Sections()[2];
  Canvas()->SnapshotShapeList();
  auto* added = new CountedShape("added", lower, deleted_);
  lower->shapes.push_back(added);
  Canvas()->RecordAddedShapes();
  Canvas()->SelectOnly(added);
  Canvas()->BeginGeometryChange();
  added->y += 7;
  Canvas()->EndGeometryChange();
  // The first Undo reverts the nudge and the second the insertion, moving both entries onto the
  // redo stack.
  ASSERT_TRUE(Canvas()->Undo());
  ASSERT_TRUE(Canvas()->Undo());
  ASSERT_EQ(Canvas()->redoStack.size(), 2u);

  ASSERT_TRUE(Canvas()->DeleteSection(lower));
  EXPECT_EQ(deleted_, (std::multiset<wxString>{"added"}));
  ASSERT_TRUE(Canvas()->redoStack.empty());
  EXPECT_FALSE(Canvas()->Redo());
}

// A band can only be deleted while it has a twin, so neither the lone Details nor the header can
// go.
TEST_F(SectionOperations, DeleteNeedsATwinAndSelectsANeighbour) {
  EXPECT_FALSE(Canvas()->DeleteSection(details_));  // the only Details
  EXPECT_FALSE(Canvas()->DeleteSection(header_));
  EXPECT_EQ(Sections().size(), 3u);

  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  QuorvelSection* lower = Sections()[2];
  std::multiset<wxString>& deleted = deleted_;
  auto* gone = new CountedShape("gone", details_, deleted);
  details_->shapes.push_back(gone);
  DragShape* kept = AddShape(header_, ShapeKind::Label, "kept", 0, 0, 10, 10);
  // Every canvas pointer aims at the doomed element, so each must be cleared or moved by the
  // delete.
  Canvas()->selection = {kept, gone};
  Canvas()->focusedShape = gone;
  Canvas()->hoverShape = gone;
  Canvas()->activeShape = gone;
  CanvasUndoEntry geometry;
  geometry.action = CanvasUndoAction::Geometry;
  geometry.geometry.push_back({gone, 1, 2, 3, 4});
  Canvas()->undoStack.push_back(geometry);
  const int modifiedBefore = host_.modifiedCount;

  // The remaining selection keeps only the header's element, and focus moves to it. Hover and
  // active are cleared, and the geometry entry naming the freed element is dropped.
  ASSERT_TRUE(Canvas()->DeleteSection(details_));
  EXPECT_EQ(deleted, (std::multiset<wxString>{"gone"}));
  EXPECT_EQ(Sections(), (std::vector<QuorvelSection*>{header_, lower, footer_}));
  EXPECT_EQ(Canvas()->selectedSection, lower);  // the following section
  EXPECT_EQ(host_.shownSections.back(), lower);
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{kept}));
  EXPECT_EQ(Canvas()->focusedShape, kept);
  EXPECT_EQ(Canvas()->hoverShape, nullptr);
  EXPECT_EQ(Canvas()->activeShape, nullptr);
  EXPECT_TRUE(Canvas()->undoStack.empty());  // no undo can touch the freed element
  EXPECT_EQ(host_.modifiedCount, modifiedBefore + 1);
  // The lower twin takes the deleted band's place: top 100, offset 4 as the second band.
  EXPECT_EQ(lower->top, 100);
  EXPECT_EQ(lower->canvasOffset, 4);

  // The last twin stays.
  EXPECT_FALSE(Canvas()->DeleteSection(lower));
}

TEST_F(SectionOperations, NothingKeepsPointingAtADeletedSection) {
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  QuorvelSection* lower = Sections()[2];
  // The clipboard copy loses its section when that section is deleted, while the format element in
  // the header keeps its own.
  Canvas()->clipboardShape = new DragShape(ShapeKind::Label, "copied", "", lower);
  Canvas()->formatShape = new DragShape(ShapeKind::Label, "format", "", header_);
  Canvas()->leftRuler->menuSection = lower;
  Canvas()->selectedSection = lower;
  ASSERT_TRUE(Canvas()->DeleteSection(lower));
  EXPECT_EQ(Canvas()->clipboardShape->section, nullptr);
  EXPECT_EQ(Canvas()->formatShape->section, header_);
  EXPECT_EQ(Canvas()->leftRuler->menuSection, nullptr);
  // With the selected band gone, the following band, here the page footer, becomes selected.
  EXPECT_EQ(Canvas()->selectedSection, footer_);
}

TEST_F(SectionOperations, DeletingTheLastSectionSelectsThePrecedingTwin) {
  // The twin is added below the page footer, so it is the last band and has no following band.
  ASSERT_TRUE(Canvas()->InsertSectionBelow(footer_));
  QuorvelSection* last = Sections().back();
  ASSERT_TRUE(Canvas()->DeleteSection(last));
  EXPECT_EQ(Canvas()->selectedSection, footer_);
  EXPECT_EQ(Sections().back(), footer_);
}

// Subreport elements name their subreport. Orders is named only in the deleted band, so it moves
// from subReports to detachedSubreports. Shared is still named in the lower twin and stays.
TEST_F(SectionOperations, DeleteDetachesASubreportNoOtherElementNames) {
  auto* sub = new Quorvel("Orders");
  sub->isSubreport = true;
  report_->subReports.push_back(sub);
  auto* shared = new Quorvel("Shared");
  shared->isSubreport = true;
  report_->subReports.push_back(shared);
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  QuorvelSection* lower = Sections()[2];
  AddShape(details_, ShapeKind::SubReport, "Orders", 0, 0, 100, 40);
  AddShape(details_, ShapeKind::SubReport, "Shared", 0, 50, 100, 40);
  AddShape(lower, ShapeKind::SubReport, "Shared", 0, 0, 100, 40);

  ASSERT_TRUE(Canvas()->DeleteSection(details_));
  EXPECT_EQ(report_->subReports, (std::vector<Quorvel*>{shared}));
  EXPECT_EQ(report_->detachedSubreports, (std::vector<Quorvel*>{sub}));  // kept alive, not saved
}

// Select all replaces the previous selection with the section's elements in their list order, and
// focuses the last one. An empty section leaves the selection empty and focus null.
TEST_F(SectionOperations, SelectAllTakesEveryElementOfTheSection) {
  DragShape* a = AddShape(details_, ShapeKind::Label, "a", 0, 0, 10, 10);
  DragShape* b = AddShape(details_, ShapeKind::Frame, "b", 20, 0, 10, 10);
  DragShape* other = AddShape(header_, ShapeKind::Label, "c", 0, 0, 10, 10);
  Canvas()->selection = {other};
  Canvas()->SelectAllSectionObjects(details_);
  EXPECT_EQ(Canvas()->selection, (std::vector<DragShape*>{a, b}));
  EXPECT_EQ(Canvas()->focusedShape, b);
  Canvas()->SelectAllSectionObjects(footer_);
  EXPECT_TRUE(Canvas()->selection.empty());
  EXPECT_EQ(Canvas()->focusedShape, nullptr);
}

// NextSection is null at the end and for null. The twin count includes the section itself, so a
// lone Details counts 1.
TEST_F(SectionOperations, NeighboursAndTwinCounts) {
  EXPECT_EQ(Canvas()->NextSection(header_), details_);
  EXPECT_EQ(Canvas()->NextSection(footer_), nullptr);
  EXPECT_EQ(Canvas()->NextSection(nullptr), nullptr);
  EXPECT_EQ(Canvas()->CountMatchingSections(details_), 1);
  ASSERT_TRUE(Canvas()->InsertSectionBelow(details_));
  EXPECT_EQ(Canvas()->CountMatchingSections(details_), 2);
  EXPECT_EQ(Canvas()->CountMatchingSections(nullptr), 0);
}

// The page is 200 mm high, which is 800 units. With Details at 2000, the extent is 100 + 2000 + 60
// bands plus three 4-unit separators, 2172. Layout returns that extent and grows the page to it.
// Shrinking Details back leaves the page at 2172.
TEST_F(SectionOperations, LayoutNeverLowersThePageHeight) {
  Canvas()->SetPageSizeMm(190, 200);
  Canvas()->LayoutSections();
  EXPECT_EQ(Canvas()->pageSize.y, 800);
  details_->height = 2000;
  EXPECT_EQ(Canvas()->LayoutSections(), 2160 + 12);
  EXPECT_EQ(Canvas()->pageSize.y, 2172);
  details_->height = 10;
  Canvas()->LayoutSections();
  EXPECT_EQ(Canvas()->pageSize.y, 2172);
}

}  // namespace
}  // namespace canvastest
