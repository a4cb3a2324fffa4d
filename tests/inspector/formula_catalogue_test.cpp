// The formula catalogue: its fixed lists, the report's values, filtering and
// insertion into the editor.
#include "inspector/formula_catalogue.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/treectrl.h>

#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_tables.h"

namespace {

wxString U(const char* text) { return wxString::FromUTF8(text); }

// The eight fixed categories must come in this order. The indexes 4 (Table functions) and 7
// (Formula snippets) used further down depend on it, and so does the order of the tree in
// TreeForFixtureReport.
TEST(FormulaCatalogue, FixedCategoriesInOrderWithTheirEntries) {
  struct Expected {
    const char* name;
    size_t count;
  };
  // The counts add up to 93 entries. Adding or removing an entry in any fixed category must be
  // matched by changing its count here.
  const Expected expected[] = {
      {"Report functions", 3},  {"Lua basics", 18},    {"String functions", 15},        {"Math functions", 31},
      {"Table functions", 8},   {"Date and time functions", 4}, {"LuaJIT bit functions", 12}, {"Formula snippets", 2},
  };
  const auto categories = FixedFormulaCategories();
  // ASSERT rather than EXPECT ends the test on a size mismatch, so the loop below never reads past
  // the end of expected.
  ASSERT_EQ(categories.size(), std::size(expected));
  for (size_t i = 0; i < categories.size(); ++i) {
    EXPECT_EQ(categories[i].name, expected[i].name);
    EXPECT_EQ(categories[i].symbols.size(), expected[i].count) << expected[i].name;
    for (const FormulaSymbol& symbol : categories[i].symbols) {
      // A placeholder is always a part of the text it selects in.
      if (!symbol.placeholder.empty()) {
        EXPECT_TRUE(symbol.insertText.Contains(symbol.placeholder)) << symbol.label;
      }
      // Every entry needs a description, with or without a placeholder, because selecting it in
      // the tree shows that text.
      EXPECT_FALSE(symbol.description.empty()) << symbol.label;
    }
  }
  // These pin exact insert texts, including the spaces inside the concat call and the four-space
  // indentation of the snippet. The Snippet insertion case in this file uses the same snippet
  // text.
  EXPECT_EQ(categories[4].symbols[0].insertText, "table.concat(value, ', ' )");
  EXPECT_EQ(categories[7].symbols[1].insertText,
            "if condition then\n    return value_when_true\nelse\n    return value_when_false\nend");
}

// A report with data fields (one repeated, one in another case, one without a
// field, a non-ASCII one, a label bound to a table), doubled variables.
class ReportFixture : public ::testing::Test {
 protected:
  // Both sections use the same section kind and differ only in name. Header shapes come before
  // details shapes, and that sets the order expected for the field entries.
  void SetUp() override {
    report = std::make_unique<Quorvel>("R");
    auto* header = AddSection("Header");
    auto* details = AddSection("Details");
    // The header's data field appears again in details (a repeat), and the label in the header is
    // bound to a table. Neither may add a second entry.
    AddShape(header, ShapeKind::DataField, "orders", "amount");
    AddShape(header, ShapeKind::Label, "orders", "label_only");
    AddShape(details, ShapeKind::DataField, "orders", "amount");
    // This differs from orders.amount only in case and is still listed, because duplicates are
    // compared exactly.
    AddShape(details, ShapeKind::DataField, "orders", "AMOUNT");
    // A data field with an empty field name produces no entry.
    AddShape(details, ShapeKind::DataField, "orders", "");
    AddShape(details, ShapeKind::DataField, U("zamówienia"), U("kwota_łączna"));
    // The second "total" is kept too: the variables category is expected to hold two entries with
    // the same text.
    report->variables->Add("total", "return 1");
    report->variables->Add("total", "return 2");
    report->parameters->Add("from", "2020-01-01", "");
    report->summaries->Add("sum_amount", "{$orders.amount}", kSummarySum, kSummaryScopeReport, "");
  }

  QuorvelSection* AddSection(const wxString& name) {
    auto* section = new QuorvelSection(name, 20, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report->sections.push_back(section);
    return section;
  }

  // This is static because it needs no fixture state. The table and field are set after
  // construction, and the shape is appended to the section's shape list.
  static void AddShape(QuorvelSection* section, std::int32_t kind, const wxString& table, const wxString& field) {
    auto* shape = new DragShape(kind, "", "", section);
    shape->table = table;
    shape->tableField = field;
    section->shapes.push_back(shape);
  }

  // SetUp rebuilds this for every test, so a test that adds variables or parameters does not
  // affect the next test.
  std::unique_ptr<Quorvel> report;
};

// The report categories come in the order fields, variables, parameters, summaries; the tree test
// shows their names. Each value is inserted whole as a marked placeholder: $ for a field, @ for a
// variable, ? for a parameter, # for a summary.
TEST_F(ReportFixture, ReportValuesAsPlaceholders) {
  const auto categories = ReportFormulaCategories(report.get());
  ASSERT_EQ(categories.size(), 4u);
  EXPECT_EQ(categories[0].name, "Database fields used in report");
  // Five data-field shapes give three entries, in order of first appearance. The repeat of
  // orders.amount is dropped, AMOUNT is kept, and both the empty field and the label-bound shape
  // are left out.
  ASSERT_EQ(categories[0].symbols.size(), 3u);
  EXPECT_EQ(categories[0].symbols[0].label, "orders.amount");
  EXPECT_EQ(categories[0].symbols[0].insertText, "{$orders.amount}");
  EXPECT_EQ(categories[0].symbols[0].description, "Current-row database field: {$orders.amount}");
  EXPECT_EQ(categories[0].symbols[1].insertText, "{$orders.AMOUNT}");
  EXPECT_EQ(categories[0].symbols[2].insertText, U("{$zamówienia.kwota_łączna}"));

  ASSERT_EQ(categories[1].symbols.size(), 2u);  // duplicates stay
  EXPECT_EQ(categories[1].symbols[1].insertText, "{@total}");
  EXPECT_EQ(categories[1].symbols[1].description, "Report variable: {@total}");
  ASSERT_EQ(categories[2].symbols.size(), 1u);
  EXPECT_EQ(categories[2].symbols[0].insertText, "{?from}");
  EXPECT_EQ(categories[2].symbols[0].description, "Report parameter: {?from}");
  ASSERT_EQ(categories[3].symbols.size(), 1u);
  EXPECT_EQ(categories[3].symbols[0].insertText, "{#sum_amount}");
  EXPECT_EQ(categories[3].symbols[0].description, "Report summary: {#sum_amount}");
  for (const auto& category : categories)
    for (const auto& symbol : category.symbols) EXPECT_TRUE(symbol.placeholder.empty());

  // With no report the categories may still exist, but every one is empty. The tree then hides
  // them, as the nullptr case in TreeForFixtureReport shows.
  for (const auto& category : ReportFormulaCategories(nullptr)) EXPECT_TRUE(category.symbols.empty());
}

// Each case gives a filter text, the label used to look up one fixed entry, and whether that entry
// should match the filter.
struct FilterCase {
  const char* filter;
  const char* label;
  bool matches;
};

class SymbolFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SymbolFilterTest, MatchesLabelInsertTextOrDescription) {
  const FilterCase& c = GetParam();
  // The last entry with a matching label wins. The ASSERT fails when a catalogue label is renamed,
  // rather than testing a null pointer.
  const FormulaSymbol* found = nullptr;
  const auto categories = FixedFormulaCategories();
  for (const auto& category : categories)
    for (const auto& symbol : category.symbols)
      if (symbol.label == c.label) found = &symbol;
  ASSERT_NE(found, nullptr) << c.label;
  EXPECT_EQ(SymbolMatchesFilter(*found, U(c.filter)), c.matches);
}

// An empty filter matches everything. Matching ignores ASCII case ("SORT" matches table.sort,
// "VALUE_WHEN" matches the snippet whose label lacks it). The quotes and % in a filter are taken
// literally, not as patterns.
const FilterCase kFilterCases[] = {
    {"", "math.pi", true},
    {"SORT", "table.sort(table, comparator)", true},
    {"degrees", "math.deg(radians)", true},  // through the description
    {"degrees", "math.rad(degrees)", true},  // through the label
    {"'message'", "assert(value, message)", true},
    {"'message'", "error(message, level)", true},
    {"'message'", "print(...)", false},
    {"VALUE_WHEN", "if / then / else", true},
    {"condition", "return expression", false},
    {"'%Y", "os.date(format, time)", true},
};

// Each case in the table becomes a separate test.
INSTANTIATE_TEST_SUITE_P(Cases, SymbolFilterTest, ::testing::ValuesIn(kFilterCases));

// Case folding covers Ó and ó, but accents are not stripped, so "ZAMOW" does not match
// "zamówienia".
TEST(FormulaCatalogue, FilterFoldsLettersOutsideAscii) {
  FormulaSymbol symbol{U("zamówienia.kwota"), U("{$zamówienia.kwota}"), "", ""};
  EXPECT_TRUE(SymbolMatchesFilter(symbol, U("ZAMÓW")));
  EXPECT_FALSE(SymbolMatchesFilter(symbol, U("ZAMOW")));
}

// Duplicates are detected by insert text, not by label. "b" is dropped even though its label
// differs, while "c" is kept because F and f differ. The same seen vector must be passed for every
// call on one list.
TEST(FormulaCatalogue, UniqueSymbolsCompareExactly) {
  FormulaSymbolList list;
  std::vector<wxString> seen;
  AddUniqueSymbol(list, seen, {"a", "{$t.f}", "", ""});
  AddUniqueSymbol(list, seen, {"b", "{$t.f}", "", ""});
  AddUniqueSymbol(list, seen, {"c", "{$t.F}", "", ""});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].label, "c");
}

// The tree and the editor need windows: one frame for the whole suite.
class CatalogueWindows : public ReportFixture {
 protected:
  // SetUp runs before every test, so each test builds the report first and then its own frame,
  // tree and editor. The frame is shown so the controls have real windows.
  void SetUp() override {
    ReportFixture::SetUp();
    frame = new wxFrame(nullptr, wxID_ANY, "catalogue");
    // The root item "Symbols" is hidden, so the categories appear as the top level.
    tree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 400), wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    editor = new wxStyledTextCtrl(frame, wxID_ANY, wxPoint(310, 0), wxSize(400, 400));
    frame->Show();
  }
  // Destroy removes the frame and, with it, the tree and editor it parents. The test must not use
  // those pointers afterwards.
  void TearDown() override { frame->Destroy(); }

  std::vector<wxString> Children(const wxTreeItemId& parent) const {
    std::vector<wxString> labels;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId row = tree->GetFirstChild(parent, cookie); row.IsOk(); row = tree->GetNextChild(parent, cookie))
      labels.push_back(tree->GetItemText(row));
    return labels;
  }
  // Returns an invalid id when no category has that name, for example one hidden by a filter.
  wxTreeItemId Category(const wxString& name) const {
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = tree->GetRootItem();
    for (wxTreeItemId row = tree->GetFirstChild(root, cookie); row.IsOk(); row = tree->GetNextChild(root, cookie))
      if (tree->GetItemText(row) == name) return row;
    return wxTreeItemId();
  }

  wxFrame* frame = nullptr;
  wxTreeCtrl* tree = nullptr;
  wxStyledTextCtrl* editor = nullptr;
};

// Without a filter, the eight fixed categories come first and the four report categories follow.
// Only Report functions, Database fields used in report and Variables start expanded.
TEST_F(CatalogueWindows, TreeForFixtureReport) {
  PopulateSymbolTree(tree, report.get(), "");
  EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "Symbols");
  const std::vector<wxString> expected = {
      "Report functions", "Lua basics", "String functions", "Math functions",
      "Table functions", "Date and time functions", "LuaJIT bit functions", "Formula snippets",
      "Database fields used in report", "Variables", "Parameters", "Summaries"};
  EXPECT_EQ(Children(tree->GetRootItem()), expected);
  for (const wxString& name : expected) {
    const bool open = name == "Report functions" || name == "Database fields used in report" || name == "Variables";
    EXPECT_EQ(tree->IsExpanded(Category(name)), open) << name;
  }
  const wxTreeItemId fields = Category("Database fields used in report");
  EXPECT_EQ(Children(fields), (std::vector<wxString>{"orders.amount", "orders.AMOUNT", U("zamówienia.kwota_łączna")}));
  wxTreeItemIdValue cookie;
  // Entry rows carry a FormulaSymbolItemData holding the whole symbol, which is how a selection is
  // turned back into its insert text.
  const auto* data = dynamic_cast<FormulaSymbolItemData*>(tree->GetItemData(tree->GetFirstChild(fields, cookie)));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->symbol.insertText, "{$orders.amount}");
  EXPECT_EQ(tree->GetItemData(fields), nullptr);  // a category carries no entry

  // Populating again replaces the earlier rows. With no report, the empty report categories are
  // left out, leaving the eight fixed ones.
  PopulateSymbolTree(tree, nullptr, "");
  EXPECT_EQ(Children(tree->GetRootItem()).size(), 8u);
}

// With a filter, categories with no matching entry are omitted, and each remaining category is
// expanded even if it normally starts closed.
TEST_F(CatalogueWindows, FilterShowsMatchingCategoriesExpanded) {
  PopulateSymbolTree(tree, report.get(), "SORT");
  EXPECT_EQ(Children(tree->GetRootItem()), std::vector<wxString>{"Table functions"});
  EXPECT_EQ(Children(Category("Table functions")), std::vector<wxString>{"table.sort(table, comparator)"});
  EXPECT_TRUE(tree->IsExpanded(Category("Table functions")));

  PopulateSymbolTree(tree, report.get(), "total");
  EXPECT_EQ(Children(tree->GetRootItem()), std::vector<wxString>{"Variables"});
  EXPECT_EQ(Children(Category("Variables")).size(), 2u);

  // When nothing matches, the root is left with no children at all.
  PopulateSymbolTree(tree, report.get(), "no such thing at all");
  EXPECT_TRUE(Children(tree->GetRootItem()).empty());
}

struct InsertCase {
  const char* name;
  const char* before;    // editor text, the caret at its end ("|" marks another caret place)
  const char* text;
  const char* placeholder;
  const char* after;     // the whole text afterwards
  const char* selected;  // the selection afterwards
  const char* beforeCaret;  // the text before the caret afterwards
};

class InsertSymbolTextTest : public CatalogueWindows, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertSymbolTextTest, LandsAtTheCaret) {
  const InsertCase& c = GetParam();
  wxString before = U(c.before);
  // The caret goes where "|" is, or at the end of the text when there is no marker. The marker is
  // then removed from the editor text.
  const size_t mark = before.find('|');
  const wxString caretText = mark == wxString::npos ? before : before.Left(mark);
  before.Replace("|", "");
  editor->SetText(before);
  // Scintilla positions are byte offsets into the UTF-8 text. For example, "żółw = " is 7
  // characters but 10 bytes (three 2-byte letters, then "w = "), so the caret is placed at 10.
  const int caret = static_cast<int>(caretText.utf8_str().length());
  editor->SetSelection(caret, caret);
  // A position of -1 means insert at the caret, replacing any selection there, as the test below
  // also shows.
  InsertSymbolText(editor, U(c.text), U(c.placeholder), -1);
  EXPECT_EQ(editor->GetText(), U(c.after));
  EXPECT_EQ(editor->GetSelectedText(), U(c.selected));
  // After insertion the caret ends after the selected placeholder. When there is no placeholder,
  // it ends after the inserted text.
  EXPECT_EQ(editor->GetTextRange(0, editor->GetCurrentPos()), U(c.beforeCaret));
}

// Only the first occurrence of a placeholder is selected: in rawset that is "value", not the copy
// inside new_value. Non-ASCII text before the caret or inside the insert text checks that offsets
// are counted in bytes, and a placeholder missing from the text leaves no selection.
const InsertCase kInsertCases[] = {
    {"Constant", "", "math.pi", "", "math.pi", "", "math.pi"},
    {"FirstPlaceholderOnly", "", "rawset(value, key, new_value)", "value", "rawset(value, key, new_value)", "value",
     "rawset(value"},
    {"NonAsciiFieldAfterNonAsciiText", "zł = ", "{$zamówienia.kwota}", "", "zł = {$zamówienia.kwota}", "",
     "zł = {$zamówienia.kwota}"},
    {"MiddleOfNonAsciiLine", "żółw = | + 1", "math.max(value, 0)", "value", "żółw = math.max(value, 0) + 1",
     "value", "żółw = math.max(value"},
    {"Snippet", "", "if condition then\n    return value_when_true\nelse\n    return value_when_false\nend",
     "condition", "if condition then\n    return value_when_true\nelse\n    return value_when_false\nend",
     "condition", "if condition"},
    {"NonAsciiBeforePlaceholder", "ą", "zł(ł, value)", "value", "ązł(ł, value)", "value", "ązł(ł, value"},
    {"PlaceholderNotInText", "x", "os.time()", "value", "xos.time()", "", "xos.time()"},
};

INSTANTIATE_TEST_SUITE_P(Cases, InsertSymbolTextTest, ::testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The selected "old" is replaced. An explicit position 0 inserts at the start and moves the caret
// to 7, the byte length of the ASCII "math.pi".
TEST_F(CatalogueWindows, InsertReplacesTheSelectionOrGoesToThePosition) {
  editor->SetText(U("ä = old + 1"));
  const int start = static_cast<int>(wxString(U("ä = ")).utf8_str().length());
  editor->SetSelection(start, start + 3);
  InsertSymbolText(editor, "{@total}", "", -1);
  EXPECT_EQ(editor->GetText(), U("ä = {@total} + 1"));

  InsertSymbolText(editor, "math.pi", "", 0);
  EXPECT_EQ(editor->GetText(), U("math.piä = {@total} + 1"));
  EXPECT_EQ(editor->GetCurrentPos(), 7);
  InsertSymbolText(nullptr, "x", "", -1);  // no editor: nothing happens
}

}  // namespace
