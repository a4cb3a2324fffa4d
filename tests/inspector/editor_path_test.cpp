// Changes typed into the grid's own editors, the way a user makes them: the
// page is rebuilt from inside the grid's event while its editor is open.
#include "inspector_fixture.h"
#include "model/quorvel_section.h"

namespace inspectortest {
namespace {

using EditorPathTest = InspectorTest;

TEST_F(EditorPathTest, RefusedLimitTypedIntoTheGridRebuildsThePage) {
  inspector->ShowReportProperties();
  SeenMessage seen;
  wxTEST_DIALOG(Type("Timeout s", "-1"), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Generation settings cannot be negative.");
  EXPECT_EQ(report->GetGenerationSettings().timeoutSeconds, 120u);
  EXPECT_EQ(Text("Timeout s"), "120");
  EXPECT_EQ(Rows().size(), 17u);
  EXPECT_EQ(host.modifiedCalls, 0);
  // The rebuilt page takes the next edit.
  Type("Timeout s", "30");
  EXPECT_EQ(report->GetGenerationSettings().timeoutSeconds, 30u);
  EXPECT_EQ(host.modifiedCalls, 1);
}

TEST_F(EditorPathTest, AcceptedPageSettingRebuildsThePageUnderTheEditor) {
  inspector->ShowReportProperties();
  Type("Margin left mm", "20");
  EXPECT_EQ(report->GetMarginTopLeft().x, 20);
  EXPECT_EQ(Text("Margin left mm"), "20");
  Type("Margin right mm", "25");
  EXPECT_EQ(report->GetMarginBottomRight().x, 25);
  EXPECT_EQ(host.pageSize, wxSize(165, 267));
}

TEST_F(EditorPathTest, SectionHeightTypedAsText) {
  auto* section = new QuorvelSection("Band", 60, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
  report->sections.push_back(section);
  host.section = section;
  inspector->ShowSectionProperties(section);
  Type("Height", "12");
  EXPECT_EQ(section->height, 12);
  SeenMessage unit;
  wxTEST_DIALOG(Type("Height", "12mm"), ExpectMessage(&unit));
  EXPECT_EQ(unit.message, "\"12mm\" is not a whole number from -2147483648 to 2147483647.");
  EXPECT_EQ(section->height, 12);
  SeenMessage seen;
  wxTEST_DIALOG(Type("Height", "-3"), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Section height cannot be negative.");
  EXPECT_EQ(section->height, 12);
  EXPECT_EQ(Text("Height"), "12");
}

}  // namespace
}  // namespace inspectortest
