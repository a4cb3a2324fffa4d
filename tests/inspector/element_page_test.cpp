// The element page: the rows of each kind, the format rows of the value
// type, the image file row's dialog, and the changes written to the element.
#include <chrono>

#include <wx/file.h>
#include <wx/uiaction.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "inspector/property_values.h"
#include "inspector/size_property.h"
#include "inspector_fixture.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "support/report_fixture.h"

namespace inspectortest {
namespace {

// Fixture that gives every test one Details section: SetUp puts it in the report and gives the
// host the same section, and Add places each new element in it.
class ElementPageTest : public InspectorTest {
 protected:
  // The base SetUp runs first so that report and host exist before the section is pushed into
  // report->sections.
  void SetUp() override {
    InspectorTest::SetUp();
    section = new QuorvelSection("Details", 200, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report->sections.push_back(section);
    // The host and the report are given the same section pointer.
    host.section = section;
  }

  // Creates an element of the given kind in the fixture's section with fixed geometry, colours and
  // font, so the expected rows can name exact values: Position shows (10, 20) and Size shows (200,
  // 40) unless a test changes them.
  DragShape* Add(std::int32_t kind, const wxString& name, const wxString& value = wxString()) {
    auto* shape = new DragShape(kind, name, value, section);
    shape->x = 10;
    shape->y = 20;
    shape->width = 200;
    shape->height = 40;
    shape->borderColor = *wxBLACK;
    shape->textColor = *wxBLUE;
    shape->backgroundColor = *wxWHITE;
    // A fixed face and point size keep the font comparisons independent of the system default
    // font.
    shape->font = wxFont(wxFontInfo(10).FaceName("DejaVu Sans"));
    section->shapes.push_back(shape);
    return shape;
  }

  // Row names in page order, for tests that only count rows or look at which rows were added at
  // the end of the page.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Row& row : Rows()) names.push_back(row.name);
    return names;
  }

  // The grid's selection event for a row, as a click on it sends.
  void Select(const wxString& name) {
    // The event names the grid as both its event object and its property grid, so a handler
    // reading either one finds it. Find(name) gives no row when the page has none with that name.
    wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
    wxPropertyGridEvent event(wxEVT_PG_SELECTED, grid->GetId());
    event.SetEventObject(grid);
    event.SetPropertyGrid(grid);
    event.SetProperty(Find(name));
    // ProcessWindowEvent runs the grid's handlers at once. Pump then lets anything they posted run
    // before the test checks the result.
    grid->ProcessWindowEvent(event);
    Pump();
  }

  // Set in SetUp. The report's section list holds the same pointer.
  QuorvelSection* section = nullptr;
};

// Expected rows shared by the cases below. Each gives the row label, the property class, the
// variant type the row holds, and a flag. A case's vector is compared in order, so it also fixes
// where each row sits on the page.
const Row kCategory{"Quorvels field", "wxPropertyCategory", "null", false};
const Row kName{"Name", "wxStringProperty", "string", false};
const Row kPosition{"Position", "wxSizeProperty", "wxSize", false};
const Row kSize{"Size", "wxSizeProperty", "wxSize", false};
const Row kBackground{"Background color", "CustomColourProperty", "wxColour", false};
const Row kBorder{"Border color", "wxColourProperty", "wxColour", false};
const Row kText{"Text color", "wxColourProperty", "wxColour", false};
const Row kFont{"Font", "wxFontProperty", "wxFont", false};
const Row kAlignment{"Alignment", "wxFlagsProperty", "long", false};
const Row kBarcode{"Barcode", "wxEnumProperty", "long", false};
const Row kBorderWidth{"Border width", "wxIntProperty", "long", false};
const Row kValueType{"Value type", "wxEnumProperty", "long", false};
// Growth rows. In the cases below they come after the barcode row on label and data field pages,
// and after alignment on image pages. Grow is the only entry with its flag set.
const std::vector<Row> kGrow = {{"Grow", "wxStringProperty", "string", true},
                                {"Can grow", "wxBoolProperty", "bool", false},
                                {"Style", "wxStringProperty", "string", false},
                                {"Conditional format", "wxLongStringProperty", "string", false},
                                {"Maximum lines", "wxIntProperty", "long", false}};

// Takes rows by value and appends to that copy, so the shared constants are never changed. For
// example Join({a, b}, {c}) gives {a, b, c}, and nested Joins add the value type row after the
// growth rows.
std::vector<Row> Join(std::vector<Row> rows, const std::vector<Row>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// Pins both the set and the order of rows for each kind, so adding, removing or moving a row on
// any element page fails the case for that kind.
TEST_F(ElementPageTest, EachKindShowsItsRows) {
  struct Case {
    std::int32_t kind;
    std::vector<Row> rows;
  };
  // Frame has no Name row. Line has one Color row instead of three. Variable and parameter fields
  // have no growth rows. The summary field has Type before Alignment and no Barcode row. Image
  // ends with its embedded format and size rows.
  const Case cases[] = {
      {ShapeKind::Label,
       Join({kCategory, kName, {"Value", "PropertyGridLabelEditor", "string", false}, kPosition, kSize, kBackground,
             kBorder, kText, kFont, kAlignment, kBarcode},
            kGrow)},
      {ShapeKind::Frame, {kCategory, kPosition, kSize, kBackground, kBorder, kBorderWidth}},
      {ShapeKind::Line,
       {kCategory, kName, {"Orientation", "wxEnumProperty", "long", false}, {"Line cap", "wxEnumProperty", "long", false},
        kPosition, kSize, {"Color", "wxColourProperty", "wxColour", false},
        {"Move bottom", "wxBoolProperty", "bool", false}}},
      {ShapeKind::DataField,
       Join(Join({kCategory, kName, {"Table", "wxStringProperty", "string", false},
                  {"Table field", "wxStringProperty", "string", false}, kPosition, kSize, kBackground, kBorder, kText,
                  kFont, kAlignment, kBarcode},
                 kGrow),
            {kValueType})},
      {ShapeKind::VarField,
       {kCategory, kName, {"Formula", "PropertyGridFormulaEditor", "string", false}, kPosition, kSize, kBackground,
        kBorder, kText, kFont, kAlignment, kBarcode, kValueType}},
      {ShapeKind::ParamField,
       {kCategory, kName, {"Filter", "wxLongStringProperty", "string", false}, kPosition, kSize, kBackground, kBorder,
        kText, kFont, kAlignment, kBarcode, kValueType}},
      {ShapeKind::SumField,
       {kCategory, kName, {"Value", "wxLongStringProperty", "string", false}, kPosition, kSize, kBackground, kBorder,
        kText, kFont, {"Type", "wxEnumProperty", "long", false}, kAlignment, kValueType}},
      {ShapeKind::Image,
       Join({kCategory, kName, {"Value", "wxStringProperty", "string", false}, {"Table", "wxStringProperty", "string", false},
             {"Table field", "wxStringProperty", "string", false},
             {"Image file", "PropertyGridImageEditor", "string", true}, kPosition, kSize, kBackground, kBorder,
             kBorderWidth, kAlignment},
            Join(kGrow, {{"Embedded format", "wxStringProperty", "string", true},
                         {"Image size", "wxStringProperty", "string", true}}))},
  };
  // Every case adds a new element to the same section, named after its kind, so each case shows a
  // fresh element and never one left from an earlier case.
  for (const Case& c : cases) {
    DragShape* shape = Add(c.kind, wxString::Format("shape%d", c.kind));
    inspector->ShowShapeProperties(shape);
    // The page name and the current element show that the inspector switched to this element.
    EXPECT_EQ(inspector->GetPageName(), "DragShape");
    EXPECT_EQ(inspector->GetCurrentElement(), shape);
    EXPECT_EQ(Rows(), c.rows) << "kind " << c.kind;
  }
}

// Values set on the element are read back from the rows. Alignment 16 | 1024 combines the Left and
// Botton bits of the flag table checked below, so its text lists those two labels.
TEST_F(ElementPageTest, RowsShowTheElementsValues) {
  DragShape* label = Add(ShapeKind::Label, "Title", "Hello\nthere");
  label->alignment = 16 | 1024;
  label->barcode = BarcodeType::QrCode;
  label->canGrow = true;
  label->maxLines = 3;
  label->style = "Heading";
  inspector->ShowShapeProperties(label);
  EXPECT_EQ(Text("Name"), "Title");
  // The newline in the element's value is kept in the row.
  EXPECT_EQ(Value("Value").GetString(), "Hello\nthere");
  EXPECT_EQ(SizeFromVariant(Value("Position")), wxSize(10, 20));
  EXPECT_EQ(SizeFromVariant(Value("Size")), wxSize(200, 40));
  // The background shows as a colour name, while the text colour is compared as a wxColour value.
  EXPECT_EQ(Text("Background color"), "White");
  EXPECT_EQ(VariantColour(Value("Text color")), *wxBLUE);
  EXPECT_EQ(Value("Alignment").GetLong(), 16 | 1024);
  EXPECT_EQ(Text("Alignment"), "Left, Botton");
  EXPECT_EQ(Text("Barcode"), "QR Code");
  EXPECT_TRUE(Value("Can grow").GetBool());
  EXPECT_EQ(Text("Style"), "Heading");
  EXPECT_EQ(Value("Maximum lines").GetLong(), 3);
  EXPECT_EQ(Find("Font")->GetHelpString(), "Font");
  EXPECT_EQ(Find("Background color")->GetEditorClass(), wxPGEditor_Choice);

  // The flag labels and bit values are checked in list order. The row's value is the OR of the
  // chosen bits.
  const wxPGChoices& flags = Find("Alignment")->GetChoices();
  const std::pair<const char*, int> expectedFlags[] = {{"Left", 16},   {"Top", 64},
                                                       {"Right", 512}, {"Botton", 1024},
                                                       {"Center vertical", 2048}, {"Center horizontal", 256}};
  ASSERT_EQ(flags.GetCount(), std::size(expectedFlags));
  for (unsigned i = 0; i < flags.GetCount(); ++i) {
    EXPECT_EQ(flags.GetLabel(i), expectedFlags[i].first);
    EXPECT_EQ(flags.GetValue(i), expectedFlags[i].second);
  }
  // The list order differs from the value order: Data Matrix, value 3, comes last. A change to 3
  // is therefore read by value and not by position, as LabelChangesAreWrittenToTheElement shows.
  const wxPGChoices& codes = Find("Barcode")->GetChoices();
  const std::pair<const char*, int> expectedCodes[] = {{"", 0},      {"EAN-13", 1}, {"Code 128", 2}, {"Code 39", 4},
                                                       {"EAN-8", 5}, {"UPC", 6},    {"QR Code", 7},  {"Data Matrix", 3}};
  ASSERT_EQ(codes.GetCount(), std::size(expectedCodes));
  for (unsigned i = 0; i < codes.GetCount(); ++i) {
    EXPECT_EQ(codes.GetLabel(i), expectedCodes[i].first);
    EXPECT_EQ(codes.GetValue(i), expectedCodes[i].second);
  }
}

// Only some value types append format rows at the end of the page: 1 and 2 add three number rows,
// 3 adds one date row, and 0 and 7 add none. A date format outside the choices, such as "" or
// "D.M.Y", shows as YYYY-MM-DD, while the element keeps its own text.
TEST_F(ElementPageTest, FormatRowsFollowTheValueType) {
  struct Case {
    std::int32_t kind;
    std::int32_t valueType;
    const char* dateFormat;
    std::vector<std::pair<std::string, std::string>> shown;  // format rows and their texts
  };
  const Case cases[] = {
      {ShapeKind::Label, 0, "", {}},
      {ShapeKind::Label, 1, "", {{"Decimals", "1.00"}, {"Decimal separator", ","}, {"Thousands separator", " "}}},
      {ShapeKind::DataField, 2, "", {{"Decimals", "1.00"}, {"Decimal separator", ","}, {"Thousands separator", " "}}},
      {ShapeKind::DataField, 3, "DD-MM-YYYY", {{"Date format", "DD-MM-YYYY"}}},
      {ShapeKind::DataField, 3, "", {{"Date format", "YYYY-MM-DD"}}},
      {ShapeKind::DataField, 3, "D.M.Y", {{"Date format", "YYYY-MM-DD"}}},
      {ShapeKind::DataField, 7, "", {}},
  };
  for (const Case& c : cases) {
    DragShape* shape = Add(c.kind, "f");
    shape->valueType = c.valueType;
    shape->dateFormat = c.dateFormat;
    inspector->ShowShapeProperties(shape);
    const std::vector<Row> rows = Rows();
    std::vector<std::pair<std::string, std::string>> shown;
    // Reads the last c.shown.size() rows. std::min keeps the start from going below zero when the
    // page is shorter than the expectation. With 3 expected rows on a 20-row page it reads rows 17
    // to 19. With none expected it reads nothing.
    for (size_t i = rows.size() - std::min(rows.size(), c.shown.size()); i < rows.size(); ++i)
      shown.emplace_back(rows[i].name, Text(rows[i].name).utf8_string());
    EXPECT_EQ(shown, c.shown) << "value type " << c.valueType;
    // Format rows that a case does not expect must be missing from the page altogether.
    for (const char* row : {"Date format", "Decimals"}) {
      if (std::none_of(c.shown.begin(), c.shown.end(), [&](const auto& entry) { return entry.first == row; })) {
        EXPECT_EQ(Find(row), nullptr) << row;
      }
    }
    // Showing the page must not write the substituted date format back into the element.
    EXPECT_EQ(shape->dateFormat, c.dateFormat) << "the element keeps its text";
  }
  // Empty separators on the element still show "," and " ", the same texts as the defaults in the
  // cases above.
  DragShape* empty = Add(ShapeKind::DataField, "n");
  empty->valueType = 1;
  empty->decimalSeparator.clear();
  empty->thousandsSeparator.clear();
  inspector->ShowShapeProperties(empty);
  EXPECT_EQ(Text("Decimal separator"), ",");
  EXPECT_EQ(Text("Thousands separator"), " ");
}

// A 200 x 1 line counts as horizontal and gets the Move bottom row. The cap row's label is
// compared byte for byte as UTF-8. The cap choices are listed in the order 131, 132, 130.
TEST_F(ElementPageTest, LineShowsItsOrientationAndCap) {
  DragShape* line = Add(ShapeKind::Line, "rule");
  line->width = 200;
  line->height = 1;
  inspector->ShowShapeProperties(line);
  EXPECT_EQ(Text("Orientation"), "Horizontal");
  EXPECT_NE(Find("Move bottom"), nullptr);
  EXPECT_EQ(Find("Extend bottom"), nullptr);
  wxPGProperty* cap = Find("Line cap");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->GetLabel(), wxString::FromUTF8("Zako\xc5\x84" "czenie linii"));
  EXPECT_EQ(cap->GetValue().GetLong(), 131);
  EXPECT_EQ(cap->GetValueAsString(), "Kwadratowe");
  EXPECT_FALSE(cap->GetHelpString().empty());
  const wxPGChoices& caps = cap->GetChoices();
  ASSERT_EQ(caps.GetCount(), 3u);
  EXPECT_EQ(caps.GetValue(0), 131);
  EXPECT_EQ(caps.GetValue(1), 132);
  EXPECT_EQ(caps.GetValue(2), 130);

  // Turning the line to vertical swaps width and height, so 200 x 1 becomes 1 x 200, and writes
  // the orientation name into the element's value. The page is shown again here before Extend
  // bottom is looked up.
  ASSERT_TRUE(Change("Orientation", wxVariant(1L)));
  EXPECT_EQ(line->width, 1);
  EXPECT_EQ(line->height, 200);
  EXPECT_EQ(line->value, "Vertical");
  inspector->ShowShapeProperties(line);
  EXPECT_EQ(Text("Orientation"), "Vertical");
  EXPECT_NE(Find("Extend bottom"), nullptr);
  ASSERT_TRUE(Change("Extend bottom", wxVariant(true)));
  EXPECT_TRUE(line->extendBottom);
  // Turning it back swaps the sizes again and restores the horizontal name.
  ASSERT_TRUE(Change("Orientation", wxVariant(0L)));
  EXPECT_EQ(line->width, 200);
  EXPECT_EQ(line->height, 1);
  EXPECT_EQ(line->value, "Horizontal");
  ASSERT_TRUE(Change("Line cap", wxVariant(130L)));
  EXPECT_EQ(line->lineCap, 130);
  wxVariant green;
  green << wxColour(0, 128, 0);
  // On a line the Color row writes borderColor.
  ASSERT_TRUE(Change("Color", green));
  EXPECT_EQ(line->borderColor, wxColour(0, 128, 0));
}

// Here the page is not shown again by the test: the change alone must leave the swapped Size and
// the matching bottom row on the page.
TEST_F(ElementPageTest, TurningALineShowsItsNewSizeAndBottomRow) {
  DragShape* line = Add(ShapeKind::Line, "rule");
  line->width = 200;
  line->height = 1;
  inspector->ShowShapeProperties(line);
  ASSERT_TRUE(Change("Orientation", wxVariant(1L)));
  EXPECT_EQ(SizeFromVariant(Value("Size")), wxSize(1, 200));
  EXPECT_NE(Find("Extend bottom"), nullptr);
  EXPECT_EQ(Find("Move bottom"), nullptr);
  ASSERT_TRUE(Change("Orientation", wxVariant(0L)));
  EXPECT_EQ(SizeFromVariant(Value("Size")), wxSize(200, 1));
  EXPECT_NE(Find("Move bottom"), nullptr);
}

// A background with alpha 0 shows as an unspecified value with empty text on a label. A parameter
// field shows the same colour as a real colour.
TEST_F(ElementPageTest, TransparentBackgroundShowsAsNoColourExceptOnParameterFields) {
  DragShape* label = Add(ShapeKind::Label, "l");
  label->backgroundColor = wxColour(0, 0, 0, 0);
  inspector->ShowShapeProperties(label);
  EXPECT_TRUE(Find("Background color")->IsValueUnspecified());
  EXPECT_EQ(Text("Background color"), "");

  DragShape* parameter = Add(ShapeKind::ParamField, "p");
  parameter->backgroundColor = wxColour(0, 0, 0, 0);
  inspector->ShowShapeProperties(parameter);
  EXPECT_FALSE(Find("Background color")->IsValueUnspecified());
  EXPECT_EQ(VariantColour(Value("Background color")), wxColour(0, 0, 0, 0));
}

// The filter shown is that of the parameter the field names. The field's name is tried, then a
// value written as {?name}, then the value as a plain name. A field naming no parameter shows an
// empty filter.
TEST_F(ElementPageTest, ParameterFieldFilterIsThatOfTheParameterItNames) {
  report->parameters->Add("first", "1", "orders.first_id");
  report->parameters->Add("customer", "7", "orders.customer_id");
  struct Case {
    const char* name;
    const char* value;
    const char* filter;
  };
  const Case cases[] = {{"customer", "", "orders.customer_id"},
                        {"field", "{?customer}", "orders.customer_id"},
                        {"field", "first", "orders.first_id"},
                        {"missing", "", ""}};
  for (const Case& c : cases) {
    DragShape* field = Add(ShapeKind::ParamField, c.name, c.value);
    inspector->ShowShapeProperties(field);
    EXPECT_EQ(Text("Filter"), c.filter) << c.name << " " << c.value;
  }
  // Editing the row writes the filter of that parameter.
  ASSERT_TRUE(Change("Filter", wxVariant("x.y")));
  EXPECT_EQ(report->parameters->GetFilter(0), "orders.first_id");
  EXPECT_EQ(report->parameters->GetFilter(1), "orders.customer_id");
  // The name "customer" selects the second parameter, index 1.
  DragShape* named = Add(ShapeKind::ParamField, "customer");
  inspector->ShowShapeProperties(named);
  ASSERT_TRUE(Change("Filter", wxVariant("c.id")));
  EXPECT_EQ(report->parameters->GetFilter(1), "c.id");

  // A report without parameters shows nothing.
  report->parameters->Remove(1);
  // Index 1 is removed first so that index 0 still names the first parameter when it is removed.
  report->parameters->Remove(0);
  inspector->ShowShapeProperties(named);
  EXPECT_EQ(Text("Filter"), "");
}

// The Type row shows the type of the summary the field names, found by name, by {#name} or by a
// plain name. A field naming no summary shows SUM.
TEST_F(ElementPageTest, SummaryFieldTypeIsThatOfTheSummaryItNames) {
  report->summaries->Add("Total", "{$t.amount}", kSummarySum, kSummaryScopeReport, "");
  report->summaries->Add("Orders", "{$t.id}", kSummaryCount, kSummaryScopeReport, "");
  struct Case {
    const char* name;
    const char* value;
    const char* type;
  };
  const Case cases[] = {{"Orders", "", "COUNT"},
                        {"field", "{#Orders}", "COUNT"},
                        {"field", "Total", "SUM"},
                        {"missing", "{#nothing}", "SUM"}};
  for (const Case& c : cases) {
    DragShape* field = Add(ShapeKind::SumField, c.name, c.value);
    inspector->ShowShapeProperties(field);
    EXPECT_EQ(Text("Type"), c.type) << c.name << " " << c.value;
  }
  // A field that names no summary changes none.
  ASSERT_TRUE(Change("Type", wxVariant(1L)));
  EXPECT_EQ(report->summaries->GetType(0), kSummarySum);
  EXPECT_EQ(report->summaries->GetType(1), kSummaryCount);

  // The name {#Total} selects the first summary. MarkPrepared runs before the change so
  // DataDropped can show that the change discarded the prepared data.
  DragShape* total = Add(ShapeKind::SumField, "{#Total}", "{#Total}");
  inspector->ShowShapeProperties(total);
  MarkPrepared(report.get());
  ASSERT_TRUE(Change("Type", wxVariant(1L)));
  EXPECT_EQ(report->summaries->GetType(0), kSummaryCount);
  EXPECT_EQ(report->summaries->GetType(1), kSummaryCount);
  EXPECT_TRUE(DataDropped(report.get())) << "the summary's values change with its type";
  // Showing the page again reads the new type back from the summary.
  inspector->ShowShapeProperties(total);
  EXPECT_EQ(Text("Type"), "COUNT");
  ASSERT_TRUE(Change("Type", wxVariant(0L)));
  EXPECT_EQ(report->summaries->GetType(0), kSummarySum);
}

// Nine changes succeed here, and the host counts one modification and one repaint for each, which
// gives 9 and 9.
TEST_F(ElementPageTest, LabelChangesAreWrittenToTheElement) {
  DragShape* label = Add(ShapeKind::Label, "Title", "old");
  inspector->ShowShapeProperties(label);
  ASSERT_TRUE(Change("Name", wxVariant("Heading")));
  EXPECT_EQ(label->name, "Heading");
  ASSERT_TRUE(Change("Value", wxVariant("line 1\nline 2")));
  EXPECT_EQ(label->value, "line 1\nline 2");
  ASSERT_TRUE(Change("Position", SizeToVariant(wxSize(33, 44))));
  EXPECT_EQ(label->x, 33);
  EXPECT_EQ(label->y, 44);
  ASSERT_TRUE(Change("Size", SizeToVariant(wxSize(5, 5))));
  EXPECT_EQ(label->width, 5);
  EXPECT_EQ(label->height, 5);
  ASSERT_TRUE(Change("Alignment", wxVariant(512L | 2048L)));
  EXPECT_EQ(label->alignment, 512 | 2048);
  ASSERT_TRUE(Change("Barcode", wxVariant(3L)));
  EXPECT_EQ(label->barcode, BarcodeType::DataMatrix);
  wxVariant grey;
  grey << wxColour(128, 128, 128);
  ASSERT_TRUE(Change("Text color", grey));
  EXPECT_EQ(label->textColor, wxColour(128, 128, 128));
  ASSERT_TRUE(Change("Border color", grey));
  EXPECT_EQ(label->borderColor, wxColour(128, 128, 128));
  wxVariant font;
  font << wxFont(wxFontInfo(14).FaceName("DejaVu Sans").Bold());
  ASSERT_TRUE(Change("Font", font));
  EXPECT_EQ(label->font.GetPointSize(), 14);
  EXPECT_EQ(label->font.GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(host.modifiedCalls, 9);
  EXPECT_EQ(host.repaints, 9);
}

// A negative width is refused with a message captioned Size. The element and the row keep 200 x
// 40, and the host is not told of any modification.
TEST_F(ElementPageTest, NegativeSizeIsRefusedAndTheOldSizeShown) {
  DragShape* label = Add(ShapeKind::Label, "l");
  inspector->ShowShapeProperties(label);
  SeenMessage seen;
  wxTEST_DIALOG(Change("Size", SizeToVariant(wxSize(-5, 10))), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Width and height cannot be negative.");
  EXPECT_EQ(seen.caption, "Size");
  EXPECT_EQ(label->width, 200);
  EXPECT_EQ(label->height, 40);
  EXPECT_EQ(SizeFromVariant(Value("Size")), wxSize(200, 40));
  EXPECT_EQ(host.modifiedCalls, 0);
  // A child typed beyond the 32-bit range saturates instead of wrapping.
  wxPGProperty* size = Find("Size");
  // Item(0) is the width child. 1 << 40 is 1099511627776, above the 32-bit maximum, so the stored
  // width is 2147483647.
  ASSERT_TRUE(inspector->GetManager()->GetGrid()->ChangePropertyValue(size->Item(0), wxVariant(wxLongLong(1LL << 40))));
  Pump();
  EXPECT_EQ(label->width, 2147483647);
}

// Chart sizes are raised to at least 20 on each side: 5 x 5 becomes 20 x 20. Other rows of a chart
// still write as usual.
TEST_F(ElementPageTest, ChartSizeIsAtLeastTwenty) {
  DragShape* chart = Add(ShapeKind::Chart, "c");
  inspector->ShowShapeProperties(chart);
  ASSERT_TRUE(Change("Size", SizeToVariant(wxSize(5, 5))));
  EXPECT_EQ(chart->width, 20);
  EXPECT_EQ(chart->height, 20);
  ASSERT_TRUE(Change("Name", wxVariant("Sales chart")));
  EXPECT_EQ(chart->name, "Sales chart");
}

// After each child change, the values of the other growth children must survive. Setting Maximum
// lines alone does not turn on Can grow.
TEST_F(ElementPageTest, GrowChildrenKeepTheirValuesWhenTheParentReports) {
  DragShape* label = Add(ShapeKind::Label, "Body");
  label->maxLines = 2;
  inspector->ShowShapeProperties(label);
  // Each child change is followed by a change event of the parent row.
  ASSERT_TRUE(Change("Maximum lines", wxVariant(5L)));
  EXPECT_EQ(label->maxLines, 5);
  EXPECT_FALSE(label->canGrow);
  ASSERT_TRUE(Change("Can grow", wxVariant(true)));
  EXPECT_TRUE(label->canGrow);
  EXPECT_EQ(label->maxLines, 5);
  ASSERT_TRUE(Change("Style", wxVariant("ab;c")));
  EXPECT_EQ(label->style, "ab;c");
  EXPECT_EQ(label->maxLines, 5);
  EXPECT_TRUE(label->canGrow);
  ASSERT_TRUE(Change("Conditional format", wxVariant("{?a} = 1 => bold:1")));
  ASSERT_EQ(label->conditionalFormats.size(), 1u);
  EXPECT_EQ(label->conditionalFormats[0].bold, 1);
  EXPECT_EQ(label->maxLines, 5);
  // The row shows what was kept: a line without a condition is dropped.
  ASSERT_TRUE(Change("Conditional format", wxVariant("=> bold:1\n{?a} > 2 => italic:1; wobble:3")));
  ASSERT_EQ(label->conditionalFormats.size(), 1u);
  EXPECT_EQ(Text("Conditional format"), FormatConditionalFormats(label->conditionalFormats));
  EXPECT_FALSE(Text("Conditional format").Contains("wobble"));
}

// An empty variant clears the background, and it is stored as wxColour(0, 0, 0, 0). Shown again,
// it reads as unspecified, and a real colour can still be set afterwards.
TEST_F(ElementPageTest, ClearedBackgroundIsStoredTransparent) {
  DragShape* label = Add(ShapeKind::Label, "l");
  inspector->ShowShapeProperties(label);
  ASSERT_TRUE(Change("Background color", wxVariant()));
  EXPECT_EQ(label->backgroundColor, wxColour(0, 0, 0, 0));
  EXPECT_EQ(label->backgroundColor.Alpha(), 0);
  inspector->ShowShapeProperties(label);
  EXPECT_TRUE(Find("Background color")->IsValueUnspecified());
  wxVariant red;
  red << wxColour(255, 0, 0);
  ASSERT_TRUE(Change("Background color", red));
  EXPECT_EQ(label->backgroundColor, wxColour(255, 0, 0));
}

// baseRows is counted with value type 0. Type 1 appends the three number rows and type 2 keeps
// them. Decimals 3 is stored as the pattern "1.000", in the same form as the "1.00" row shown
// before the change. Type 3 swaps them for one date row, and type 0 removes every format row.
TEST_F(ElementPageTest, ValueTypeChangeAddsAndRemovesFormatRows) {
  DragShape* field = Add(ShapeKind::DataField, "amount");
  inspector->ShowShapeProperties(field);
  const size_t baseRows = Rows().size();
  ASSERT_TRUE(Change("Value type", wxVariant(1L)));
  EXPECT_EQ(field->valueType, 1);
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), baseRows + 3);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{"Decimals", "Decimal separator", "Thousands separator"}));
  EXPECT_EQ(Text("Decimals"), "1.00");
  ASSERT_TRUE(Change("Value type", wxVariant(2L)));
  EXPECT_EQ(Names().size(), baseRows + 3);
  ASSERT_TRUE(Change("Decimals", wxVariant(3L)));
  EXPECT_EQ(field->decimalPoint, "1.000");
  ASSERT_TRUE(Change("Decimal separator", wxVariant(".")));
  EXPECT_EQ(field->decimalSeparator, ".");
  ASSERT_TRUE(Change("Thousands separator", wxVariant("'")));
  EXPECT_EQ(field->thousandsSeparator, "'");

  ASSERT_TRUE(Change("Value type", wxVariant(3L)));
  names = Names();
  ASSERT_EQ(names.size(), baseRows + 1);
  EXPECT_EQ(names.back(), "Date format");
  ASSERT_TRUE(Change("Date format", wxVariant(2L)));
  EXPECT_EQ(field->dateFormat, "MM-DD-YYYY");
  ASSERT_TRUE(Change("Value type", wxVariant(0L)));
  EXPECT_EQ(Names().size(), baseRows);
  EXPECT_EQ(Find("Date format"), nullptr);
  EXPECT_EQ(Find("Decimals"), nullptr);
}

// The rows specific to the other kinds each write their own field: table, table field, formula
// value, border width and summary value.
TEST_F(ElementPageTest, OtherFieldRowsAreWritten) {
  DragShape* data = Add(ShapeKind::DataField, "d");
  inspector->ShowShapeProperties(data);
  ASSERT_TRUE(Change("Table", wxVariant("orders")));
  ASSERT_TRUE(Change("Table field", wxVariant("total")));
  EXPECT_EQ(data->table, "orders");
  EXPECT_EQ(data->tableField, "total");
  DragShape* variable = Add(ShapeKind::VarField, "v");
  inspector->ShowShapeProperties(variable);
  ASSERT_TRUE(Change("Formula", wxVariant("return 2")));
  EXPECT_EQ(variable->value, "return 2");
  DragShape* frameShape = Add(ShapeKind::Frame, "f");
  inspector->ShowShapeProperties(frameShape);
  ASSERT_TRUE(Change("Border width", wxVariant(4L)));
  EXPECT_EQ(frameShape->borderWidth, 4);
  DragShape* sum = Add(ShapeKind::SumField, "s");
  inspector->ShowShapeProperties(sum);
  ASSERT_TRUE(Change("Value", wxVariant("{#total}")));
  EXPECT_EQ(sum->value, "{#total}");
  // "s" names no summary, so the Type row shows SUM.
  EXPECT_EQ(Text("Type"), "SUM");
}

// Adds an image element, writes a real 64 x 48 PNG and a text file that also ends in .png, so a
// file's extension alone does not make it an image, then shows the element's page.
class ImageFileTest : public ElementPageTest {
 protected:
  void SetUp() override {
    ElementPageTest::SetUp();
    image = Add(ShapeKind::Image, "logo");
    png = folder.File("logo.png");
    wxImage picture(64, 48);
    picture.SetRGB(wxRect(0, 0, 64, 48), 10, 120, 200);
    // ASSERT in SetUp stops the test when the PNG cannot be written.
    ASSERT_TRUE(picture.SaveFile(png, wxBITMAP_TYPE_PNG));
    text = folder.File("notes.png");
    // The wxFile object is closed when SetUp returns, before any test reads the file.
    wxFile file(text, wxFile::write);
    file.Write("not an image at all");
    inspector->ShowShapeProperties(image);
  }

  // Holds both files for the lifetime of the fixture.
  TempFolder folder;
  DragShape* image = nullptr;
  std::string png;
  std::string text;
};

TEST_F(ImageFileTest, ImageWithoutBitmapShowsNoImage) {
  EXPECT_EQ(Text("Image size"), "No image");
  EXPECT_EQ(Text("Embedded format"), "");
}

// Selecting the row opens the file dialog, which wxTEST_DIALOG answers with the PNG. The image
// loads, its rows are refreshed, the host sees one modification and one repaint, and the grid is
// left with no row selected.
TEST_F(ImageFileTest, ChoosingAnImageLoadsItAndRebuildsThePage) {
  wxTEST_DIALOG(Select("Image file"), ExpectFile(png));
  ASSERT_TRUE(image->GetBitmap().IsOk());
  EXPECT_EQ(Text("Embedded format"), "png");
  EXPECT_EQ(Text("Image size"), "64 x 48");
  EXPECT_EQ(Text("Image file"), wxString(png));
  EXPECT_EQ(host.modifiedCalls, 1);
  EXPECT_EQ(host.repaints, 1);
  EXPECT_EQ(inspector->GetManager()->GetGrid()->GetSelection(), nullptr);
}

// The first pick loads the PNG. The second dialog is cancelled only to read its proposed path,
// which is the last image file.
TEST_F(ImageFileTest, ANonImageIsRefusedAndTheOldImageKept) {
  wxTEST_DIALOG(Select("Image file"), ExpectFile(png));
  // The dialog starts at the element's last image.
  wxString proposed;
  wxTEST_DIALOG(Select("Image file"), ExpectFile(wxString(), wxID_CANCEL, &proposed));
  EXPECT_EQ(proposed, wxString(png));
  const wxString data = image->imageData;
  SeenMessage seen;
  // The text file is refused with a message. imageData and the 64-pixel width stay, and the
  // modification count stays at 1.
  wxTEST_DIALOG(Select("Image file"), ExpectFile(text), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Wybrany plik nie jest obslugiwanym obrazem.");
  EXPECT_EQ(seen.caption, "Message");
  EXPECT_EQ(image->imageData, data);
  EXPECT_EQ(image->GetBitmap().GetWidth(), 64);
  EXPECT_EQ(host.modifiedCalls, 1);
}

// Cancelling leaves no bitmap, adds no modification and leaves no row selected, so selecting the
// row again opens the dialog again.
TEST_F(ImageFileTest, CancellingChangesNothingAndTheRowOpensAgain) {
  wxTEST_DIALOG(Select("Image file"), ExpectFile(wxString(), wxID_CANCEL));
  EXPECT_FALSE(image->GetBitmap().IsOk());
  EXPECT_EQ(host.modifiedCalls, 0);
  EXPECT_EQ(inspector->GetManager()->GetGrid()->GetSelection(), nullptr);
  wxTEST_DIALOG(Select("Image file"), ExpectFile(png));
  EXPECT_TRUE(image->GetBitmap().IsOk());
}

TEST_F(ImageFileTest, ClickingTheRowOpensTheDialog) {
  // A real click: the grid selects the row and the handler rebuilds the
  // page from inside the grid's own selection.
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  wxPGProperty* row = Find("Image file");
  ASSERT_NE(row, nullptr);
  grid->EnsureVisible(row);
  Pump();
  const wxRect rect = grid->GetPropertyRect(row, row);
  // The point is a quarter of the way across the row and halfway down. It is made screen-relative
  // because wxUIActionSimulator moves the pointer in screen coordinates.
  const wxPoint point = grid->ClientToScreen(wxPoint(rect.x + rect.width / 4, rect.y + rect.height / 2));
  wxUIActionSimulator mouse;
  wxTEST_DIALOG(
      {
        mouse.MouseMove(point);
        Pump();
        mouse.MouseClick();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!image->GetBitmap().IsOk() && std::chrono::steady_clock::now() < end) Pump();
      },
      ExpectFile(png));
  // The loop above pumps events until the image loads or 10 seconds pass, because the simulated
  // click is delivered through the event loop.
  EXPECT_TRUE(image->GetBitmap().IsOk());
  EXPECT_EQ(Text("Image size"), "64 x 48");
  EXPECT_EQ(grid->GetSelection(), nullptr);
  EXPECT_EQ(host.modifiedCalls, 1);
}

// Optional lets the test pass when no dialog opens. The bitmap checks then show that none did, on
// the element page and on the report page.
TEST_F(ImageFileTest, OtherRowsAndPagesPassTheSelectionOn) {
  // A dialog opened here would load the image and mark the report.
  wxTEST_DIALOG(Select("Name"), ExpectFile(png).Optional());
  EXPECT_FALSE(image->GetBitmap().IsOk());
  inspector->ShowReportProperties();
  wxTEST_DIALOG(Select("Report name"), ExpectFile(png).Optional());
  EXPECT_FALSE(image->GetBitmap().IsOk());
  EXPECT_EQ(host.modifiedCalls, 0);
}

// The row value is set directly instead of through the dialog: a valid path loads the image, and
// an invalid one shows the message and keeps the loaded 64-pixel image.
TEST_F(ImageFileTest, ImageFileRowChangeLoadsOrReportsTheFailure) {
  ASSERT_TRUE(Change("Image file", wxVariant(wxString(png))));
  EXPECT_TRUE(image->GetBitmap().IsOk());
  EXPECT_EQ(Text("Image size"), "64 x 48");
  SeenMessage seen;
  wxTEST_DIALOG(Change("Image file", wxVariant(wxString(text))), ExpectMessage(&seen));
  EXPECT_EQ(seen.message, "Wybrany plik nie jest obslugiwanym obrazem.");
  EXPECT_EQ(image->GetBitmap().GetWidth(), 64);
  EXPECT_EQ(host.modifiedCalls, 2);
}

}  // namespace
}  // namespace inspectortest
