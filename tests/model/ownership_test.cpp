// Sections own their elements and reports own their sections: each is
// deleted exactly once, also when a list holds it twice.
#include <gtest/gtest.h>

#include <set>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

using Deleted = std::multiset<wxString>;

// When destroyed, it adds its name to the shared multiset, so a name that appears twice shows a
// double delete and a missing name shows a leak.
class CountedShape : public DragShape {
 public:
  CountedShape(const wxString& name, QuorvelSection* section, Deleted& deleted)
      : DragShape(ShapeKind::Label, name, "", section), deleted_(deleted) {}
  ~CountedShape() override { deleted_.insert(name); }

 private:
  // A reference only. Each test declares the multiset before the objects that write to it, so it
  // outlives them.
  Deleted& deleted_;
};

// A visible ReportHeader section of height 100 that records its own deletion in the same way.
class CountedSection : public QuorvelSection {
 public:
  CountedSection(const wxString& name, Deleted& deleted)
      : QuorvelSection(name, 100, 0, SectionKind::ReportHeader, true, 0, *wxWHITE, "", ""), deleted_(deleted) {}
  ~CountedSection() override { deleted_.insert(name); }

 private:
  Deleted& deleted_;
};

// Used as a subreport, so that its deletion by the parent report shows in the multiset.
class CountedReport : public Quorvel {
 public:
  CountedReport(const wxString& name, Deleted& deleted) : Quorvel(name), deleted_(deleted) {}
  ~CountedReport() override { deleted_.insert(name); }

 private:
  Deleted& deleted_;
};

// The constructor takes name, height, top, kind, visible, order, background colour, visibleWhen
// and hideWhen, in that order. canvasOffset starts at 0. isDetails follows the kind: it is true
// for Details and false for GroupHeader.
TEST(QuorvelSection, ConstructorSetsTheMembers) {
  QuorvelSection details("Details", 50, 200, SectionKind::Details, false, 3, wxColour(1, 2, 3), "a > 1", "b");
  EXPECT_EQ(details.name, "Details");
  EXPECT_EQ(details.height, 50);
  EXPECT_EQ(details.top, 200);
  EXPECT_EQ(details.kind, SectionKind::Details);
  EXPECT_FALSE(details.visible);
  EXPECT_EQ(details.order, 3);
  EXPECT_EQ(details.backgroundColor, wxColour(1, 2, 3));
  EXPECT_EQ(details.visibleWhen, "a > 1");
  EXPECT_EQ(details.hideWhen, "b");
  EXPECT_EQ(details.canvasOffset, 0);
  EXPECT_TRUE(details.isDetails);
  EXPECT_TRUE(details.groupId.empty());
  EXPECT_TRUE(details.shapes.empty());
  QuorvelSection header("GroupHeader", 10, 0, SectionKind::GroupHeader, true, 0, *wxWHITE, "", "");
  EXPECT_FALSE(header.isDetails);
}

// The list holds a null entry and holds a twice. The section's destructor must skip the null and
// delete a only once, or the multiset would hold "a" twice.
TEST(QuorvelSection, DeletesAnElementListedTwiceOnce) {
  Deleted deleted;
  {
    QuorvelSection section("s", 10, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    auto* a = new CountedShape("a", &section, deleted);
    auto* b = new CountedShape("b", &section, deleted);
    section.shapes = {a, nullptr, b, a};
  }
  EXPECT_EQ(deleted, (Deleted{"a", "b"}));
}

// The top report is a plain Quorvel, so its own deletion leaves no name. The five expected names
// are the two distinct sections, their one shape, the subreport and the subreport's section.
TEST(Quorvel, ReleaseContentDeletesSectionsElementsAndSubreportsOnce) {
  Deleted deleted;
  auto* report = new Quorvel("top");
  auto* section = new CountedSection("s1", deleted);
  section->shapes.push_back(new CountedShape("shape", section, deleted));
  auto* other = new CountedSection("s2", deleted);
  report->sections = {section, other, section, nullptr};
  auto* sub = new CountedReport("sub", deleted);
  sub->sections.push_back(new CountedSection("sub section", deleted));
  report->subReports = {sub};
  report->detachedSubreports = {sub};  // listed in both: still one owner
  report->ReleaseContent();
  EXPECT_EQ(deleted, (Deleted{"s1", "s2", "shape", "sub", "sub section"}));
  // The list is emptied, so deleting the report afterwards frees nothing again.
  EXPECT_TRUE(report->sections.empty());
  delete report;
  // The size stays 5 after the delete, so the destructor did not free anything a second time.
  EXPECT_EQ(deleted.size(), 5u);
}

// DetachSubreport returns true for a listed subreport and deletes nothing. The report still frees
// it once, when the report goes out of scope.
TEST(Quorvel, DestructorReleasesDetachedSubreports) {
  Deleted deleted;
  {
    Quorvel report("top");
    auto* sub = new CountedReport("sub", deleted);
    report.subReports.push_back(sub);
    ASSERT_TRUE(report.DetachSubreport(sub));
    EXPECT_TRUE(deleted.empty());
  }
  EXPECT_EQ(deleted, Deleted{"sub"});
}

}  // namespace
