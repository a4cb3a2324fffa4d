// The section page: its rows, the group text, and the changes it writes to
// the canvas's selected section.
#include "inspector_fixture.h"
#include "inspector/property_values.h"
#include "model/quorvel_section.h"

namespace inspectortest {
namespace {

// Fixture that builds sections on the shared report and makes each new one the host's selected
// section, so that edits made on the page have a target.
class SectionPageTest : public InspectorTest {
 protected:
  // Creates a visible section of height 120 with background (200, 210, 220), appends it to
  // report->sections and makes it host.section, so the last call wins the selection. An empty
  // groupId leaves the section ungrouped.
  QuorvelSection* AddSection(std::int32_t kind, const wxString& groupId = wxString()) {
    auto* section = new QuorvelSection("Band", 120, 0, kind, true, 0, wxColour(200, 210, 220), "", "");
    section->groupId = groupId;
    report->sections.push_back(section);
    // Changes go to host.section, not to the section that was passed to ShowSectionProperties (see
    // NoSelectedSectionStops), so the helper keeps the two the same.
    host.section = section;
    return section;
  }
};

// A Details section gets no Group row: one category and six editable rows.
TEST_F(SectionPageTest, DetailsSectionShowsSevenRowsWithoutGroup) {
  QuorvelSection* section = AddSection(SectionKind::Details);
  section->visibleWhen = "{$t.a} > 1";
  inspector->ShowSectionProperties(section);
  EXPECT_EQ(inspector->GetPageName(), "wxSection");
  // Height is a string row, not an integer one, so typed text goes through the page's own parsing,
  // checked in ChangesAreWrittenToTheSelectedSection. The last field is false on every row here
  // and true only on the Group row below.
  const std::vector<Row> expected = {
      {"Quorvels section", "wxPropertyCategory", "null", false},
      {"Section name", "wxStringProperty", "string", false},
      {"Height", "wxStringProperty", "string", false},
      {"Background color", "wxColourProperty", "wxColour", false},
      {"Visible", "wxBoolProperty", "bool", false},
      {"Visible when", "wxLongStringProperty", "string", false},
      {"Hide when", "wxLongStringProperty", "string", false},
  };
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(Text("Height"), "120");
  EXPECT_EQ(Text("Visible when"), "{$t.a} > 1");
  EXPECT_EQ(VariantColour(Value("Background color")), wxColour(200, 210, 220));
  // The colour row carries the auto-unspecified flag, which lets it be left without a value;
  // BackgroundColourIsWrittenToTheSection relies on that.
  EXPECT_TRUE(Find("Background color")->HasFlag(wxPG_PROP_AUTO_UNSPECIFIED));
}

// The Group row shows "name [id]" for a named group and the stored text unchanged when the group
// is unnamed or not found.
TEST_F(SectionPageTest, GroupRowNamesTheGroup) {
  ReportGroup customer;
  customer.id = "g1";
  customer.name = "Customer";
  report->groups->AddGroup(customer);
  ReportGroup unnamed;
  unnamed.id = "g2";
  report->groups->AddGroup(unnamed);
  ReportGroup region;
  region.id = "r1";
  region.name = "Region";
  report->groups->AddGroup(region);
  struct Case {
    const char* groupId;
    const char* shown;
  };
  // Traced: "g1" gives "Customer [g1]"; "g2" has no name, so it shows just "g2"; "nothing" matches
  // no group and is shown as it is; "REGION" matches the group named "Region" without letter case,
  // and the row then shows that group's real id r1.
  const Case cases[] = {{"g1", "Customer [g1]"}, {"g2", "g2"}, {"nothing", "nothing"}, {"REGION", "Region [r1]"}};
  for (const Case& c : cases) {
    // Each pass adds a fresh section and selects it; earlier sections stay in the report.
    QuorvelSection* section = AddSection(SectionKind::GroupHeader, c.groupId);
    inspector->ShowSectionProperties(section);
    const std::vector<Row> rows = Rows();
    // Group sections add one row after the seven that a Details section has, and it comes last.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.back(), (Row{"Group", "wxStringProperty", "string", true}));
    EXPECT_EQ(Text("Group"), c.shown);
  }
  // A footer names its group the same way a header does.
  inspector->ShowSectionProperties(AddSection(SectionKind::GroupFooter, "g1"));
  EXPECT_EQ(Text("Group"), "Customer [g1]");
}

// Each accepted edit calls the host's modified hook and one repaint. The five accepted edits below
// give five of each, and the two refused heights add none.
TEST_F(SectionPageTest, ChangesAreWrittenToTheSelectedSection) {
  QuorvelSection* section = AddSection(SectionKind::Details);
  inspector->ShowSectionProperties(section);
  ASSERT_TRUE(Change("Section name", wxVariant("Lines")));
  EXPECT_EQ(section->name, "Lines");
  // A typed height that does not read whole is refused, not read up to the
  // letters; one that reads is shown as the number it holds.
  SeenMessage trailing;
  SeenMessage letters;
  // wxTEST_DIALOG requires Type to raise a message box, which ExpectMessage records. The text must
  // read whole as a 32-bit int, so "12abc" is refused and not read as 12.
  wxTEST_DIALOG(Type("Height", "12abc"), ExpectMessage(&trailing));
  EXPECT_EQ(section->height, 120);
  wxTEST_DIALOG(Type("Height", "letters"), ExpectMessage(&letters));
  EXPECT_EQ(section->height, 120);
  EXPECT_EQ(trailing.message, "\"12abc\" is not a whole number from -2147483648 to 2147483647.");
  // The message box uses the row's name as its caption.
  EXPECT_EQ(letters.caption, "Height");
  // After a refusal the row shows the section's stored height again, not the typed text.
  EXPECT_EQ(Text("Height"), "120");
  // Leading spaces and a plus sign are accepted, and the row then shows the parsed value "40".
  Type("Height", "  +40");
  EXPECT_EQ(section->height, 40);
  EXPECT_EQ(Text("Height"), "40");
  ASSERT_TRUE(Change("Visible", wxVariant(false)));
  EXPECT_FALSE(section->visible);
  ASSERT_TRUE(Change("Visible when", wxVariant("{?a} = 1")));
  EXPECT_EQ(section->visibleWhen, "{?a} = 1");
  ASSERT_TRUE(Change("Hide when", wxVariant("true")));
  EXPECT_EQ(section->hideWhen, "true");
  EXPECT_EQ(host.modifiedCalls, 5);
  EXPECT_EQ(host.repaints, 5);
  // Edits keep the inspector on the section page.
  EXPECT_EQ(inspector->GetPageName(), "wxSection");
}

// A colour change is written straight to backgroundColor. An empty variant leaves the colour
// invalid, and that reads back as an unspecified row.
TEST_F(SectionPageTest, BackgroundColourIsWrittenToTheSection) {
  QuorvelSection* section = AddSection(SectionKind::Details);
  inspector->ShowSectionProperties(section);
  wxVariant red;
  red << wxColour(255, 0, 0);
  ASSERT_TRUE(Change("Background color", red));
  EXPECT_EQ(section->backgroundColor, wxColour(255, 0, 0));
  EXPECT_EQ(host.modifiedCalls, 1);
  // Left without a value: no background colour.
  ASSERT_TRUE(Change("Background color", wxVariant()));
  EXPECT_FALSE(section->backgroundColor.IsOk());
  // Showing the page again turns the invalid colour into an unspecified row value.
  inspector->ShowSectionProperties(section);
  EXPECT_TRUE(Find("Background color")->IsValueUnspecified());
}

// "-5" is a whole number, so it passes parsing; a separate sign check then refuses it with an
// error icon, writes nothing and does not call modified.
TEST_F(SectionPageTest, NegativeHeightIsRefusedAndTheOldHeightShown) {
  QuorvelSection* section = AddSection(SectionKind::Details);
  inspector->ShowSectionProperties(section);
  SeenMessage seen;
  wxTEST_DIALOG(Change("Height", wxVariant("-5")), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Section height cannot be negative.");
  EXPECT_TRUE(seen.style & wxICON_ERROR);
  EXPECT_EQ(section->height, 120);
  EXPECT_EQ(Text("Height"), "120");
  EXPECT_EQ(host.modifiedCalls, 0);
}

// host.section is cleared after the page is built. The change still reports success but writes
// nothing, because the page edits the host's selection and not the section it was built from.
TEST_F(SectionPageTest, NoSelectedSectionStops) {
  QuorvelSection* section = AddSection(SectionKind::Details);
  inspector->ShowSectionProperties(section);
  host.section = nullptr;
  ASSERT_TRUE(Change("Section name", wxVariant("Lost")));
  EXPECT_EQ(section->name, "Band");
  EXPECT_EQ(host.modifiedCalls, 0);
}

}  // namespace
}  // namespace inspectortest
