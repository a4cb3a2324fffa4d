// The free-text rows of every page keep what a text holds: a commit of the
// row's text as it shows, or a Save of the row's editor without typing,
// changes nothing and leaves the report unmodified, whatever backslashes,
// line breaks and tabs the text holds; a typed change keeps the rest of it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "app_report_builder.h"
#include "frame_inspector_fixture.h"
#include "model/rule_text.h"
#include "modal_script.h"
#include "tree_items.h"

namespace {

using apptest::FrameInspectorTest;

// A Lua text: a path whose backslashes come before "n", "d" and a quote, an
// escaped backslash and a backslash-n inside string literals, a real line
// break, a tab, a line ended as on Windows and a backslash at the very end.
const char* const kText = "p = 'C:\\new\\data\\' .. 'a\\\\b' .. \"\\n\"\n\tq = p\r\nreturn q\\";
// Rule texts hold such conditions and names, and read back as they are written.
const char* const kFormats = "v == 'C:\\new\\data\\' .. \"\\n\" => color:#FF0000\nw ~= 'a\\\\b\tc' => bold";
const char* const kStyles = "C:\\new\\style\\ => color:#FF0000\ntab\tname 'a\\\\b' \"\\n\" => align:right";

DragShape* ShapeIn(const Quorvel& report, const char* name) {
  for (const QuorvelSection* section : report.sections) {
    for (DragShape* shape : section->shapes) {
      if (shape->name == name) return shape;
    }
  }
  return nullptr;
}

enum class Page { Element, Details, Report, Item };

struct TextRow {
  const char* how;
  Page page;
  const char* target;  // the element's name, or the explorer's category
  const char* item;    // the explorer's item in that category
  const char* row;
  const char* text;  // what the file holds
  bool editor;       // the row's button opens an editor
  wxString (*held)(const Quorvel&);
};

const TextRow kRows[] = {
    {"Formula", Page::Element, "calc", "", "Formula", kText, true,
     [](const Quorvel& r) { return ShapeIn(r, "calc")->value; }},
    {"FieldFilter", Page::Element, "region", "", "Filter", kText, true,
     [](const Quorvel& r) { return r.parameters->GetFilter(0); }},
    {"SummaryField", Page::Element, "sum", "", "Value", kText, true,
     [](const Quorvel& r) { return ShapeIn(r, "sum")->value; }},
    {"ConditionalFormat", Page::Element, "data", "", "Grow.Conditional format", kFormats, true,
     [](const Quorvel& r) { return FormatConditionalFormats(ShapeIn(r, "data")->conditionalFormats); }},
    {"Style", Page::Element, "data", "", "Grow.Style", kText, false,
     [](const Quorvel& r) { return ShapeIn(r, "data")->style; }},
    {"ChartCategory", Page::Element, "chart", "", "Category expression", kText, false,
     [](const Quorvel& r) { return ShapeIn(r, "chart")->chart.categoryExpression; }},
    {"VisibleWhen", Page::Details, "", "", "Visible when", kText, true,
     [](const Quorvel& r) { return r.sections.back()->visibleWhen; }},
    {"HideWhen", Page::Details, "", "", "Hide when", kText, true,
     [](const Quorvel& r) { return r.sections.back()->hideWhen; }},
    {"ObjectStyles", Page::Report, "", "", "Object styles", kStyles, true,
     [](const Quorvel& r) { return FormatStyleRules(r.styles); }},
    {"GroupExpression", Page::Item, "Groups", "By region", "Expression", kText, true,
     [](const Quorvel& r) { return r.groups->groups.front().expression; }},
    {"SummaryValue", Page::Item, "Summaries", "total", "Value", kText, true,
     [](const Quorvel& r) { return r.summaries->GetValue(0); }},
    {"VariableValue", Page::Item, "Variables", "share", "Value", kText, true,
     [](const Quorvel& r) { return r.variables->GetValue(0); }},
    {"ParameterValue", Page::Item, "Parameters", "region", "Value", kText, true,
     [](const Quorvel& r) { return r.parameters->GetCurrentValue(0); }},
    {"ParameterFilter", Page::Item, "Parameters", "region", "Filter", kText, false,
     [](const Quorvel& r) { return r.parameters->GetFilter(0); }},
};

enum class Edit { RowAsShown, RowTyped, EditorAsShown, EditorTyped };

struct TextRowCase {
  const TextRow* row;
  Edit edit;
};

std::string CaseName(const TextRowCase& c) {
  const char* edits[] = {"RowCommittedAsShown", "TypedAtTheStartOfTheRow", "EditorSavedWithoutTyping",
                         "TypedAtTheStartInTheEditor"};
  return std::string(c.row->how) + "_" + edits[static_cast<int>(c.edit)];
}

void PrintTo(const TextRowCase& c, std::ostream* os) { *os << CaseName(c); }

std::vector<TextRowCase> AllCases() {
  std::vector<TextRowCase> cases;
  for (const TextRow& row : kRows) {
    for (Edit edit : {Edit::RowAsShown, Edit::RowTyped, Edit::EditorAsShown, Edit::EditorTyped}) {
      const bool needsEditor = edit == Edit::EditorAsShown || edit == Edit::EditorTyped;
      if (!needsEditor || row.editor) cases.push_back({&row, edit});
    }
  }
  return cases;
}

using apptest::ChildNamed;

// The multi-line text an editor dialog edits, whichever kind of editor it is.
struct EditorText {
  wxTextCtrl* text = nullptr;
  wxStyledTextCtrl* styled = nullptr;

  explicit EditorText(wxWindow* window) { Find(window); }
  bool Found() const { return text != nullptr || styled != nullptr; }
  wxString Get() const { return styled ? styled->GetText() : text->GetValue(); }
  // Typed before what is there, the caret put at the start first.
  void TypeAtStart(const wxString& typed) {
    if (styled) {
      styled->GotoPos(0);
      styled->AddText(typed);
    } else {
      text->SetInsertionPoint(0);
      text->WriteText(typed);
    }
  }

 private:
  void Find(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
      if (Found()) return;
      if (auto* s = dynamic_cast<wxStyledTextCtrl*>(child)) {
        styled = s;
      } else if (auto* t = dynamic_cast<wxTextCtrl*>(child); t != nullptr && t->IsMultiLine()) {
        text = t;
      } else {
        Find(child);
      }
    }
  }
};

// A report whose every free-text field holds one of the texts above:
// elements side by side in the report header, a details band with its
// conditions, and one group, summary, variable and parameter.
class TextRowCommitTest : public FrameInspectorTest, public ::testing::WithParamInterface<TextRowCase> {
 protected:
  void OpenTextReport() {
    Quorvel report("texts");
    apptest::AddSection(report, "ReportHeader", SectionKind::ReportHeader, 100);
    apptest::AddSection(report, "Details", SectionKind::Details, 60);
    QuorvelSection* header = report.sections.front();
    QuorvelSection* details = report.sections.back();
    details->visibleWhen = kText;
    details->hideWhen = kText;
    DragShape* calc = apptest::AddShape(header, ShapeKind::VarField, "calc", 20, 100);
    calc->value = kText;
    apptest::AddShape(header, ShapeKind::ParamField, "region", 140, 100);
    DragShape* sum = apptest::AddShape(header, ShapeKind::SumField, "sum", 260, 100);
    sum->value = kText;
    DragShape* data = apptest::AddShape(header, ShapeKind::DataField, "data", 380, 100);
    data->style = kText;
    data->conditionalFormats = ParseConditionalFormats(kFormats);
    DragShape* chart = apptest::AddShape(header, ShapeKind::Chart, "chart", 500, 100);
    chart->chart.categoryExpression = kText;
    report.styles = ParseStyleRules(kStyles);
    ReportGroup group;
    group.name = "By region";
    group.expression = kText;
    report.groups->AddGroup(group);
    report.summaries->Add("total", kText, kSummarySum, kSummaryScopeReport, "");
    report.variables->Add("share", kText);
    report.parameters->Add("region", kText, kText);
    const std::string path = folder_.File("texts.json");
    wxString error;
    ASSERT_TRUE(SaveReportJson(wxString::FromUTF8(path), &report, &error)) << error;
    frame_->OpenReport(wxString::FromUTF8(path));
    ASSERT_NE(CurrentReport(), nullptr);
    ASSERT_FALSE(frame_->IsReportModified(CurrentReport()));
  }

  // Brings up the row's page the way a user does.
  void ShowPageOf(const TextRow& row) {
    wxTreeCtrl* tree = frame_->GetExplorerTree();
    switch (row.page) {
      case Page::Element:
        Click(Shape(row.target));
        ASSERT_EQ(PageName(), kShapePageName);
        break;
      case Page::Details:
        // What the canvas does for a click on the band.
        frame_->ShowSectionProperties(CurrentReport()->sections.back());
        ASSERT_EQ(PageName(), kSectionPageName);
        break;
      case Page::Report:
        tree->SelectItem(tree->GetRootItem());
        ASSERT_EQ(PageName(), kReportPageName);
        break;
      case Page::Item: {
        const wxTreeItemId item = ChildNamed(*tree, ChildNamed(*tree, tree->GetRootItem(), row.target), row.item);
        ASSERT_TRUE(item.IsOk()) << row.target << "/" << row.item;
        tree->SelectItem(item);
        ASSERT_EQ(PageName(), row.target);
        break;
      }
    }
    ASSERT_NE(Row(row.row), nullptr) << row.row;
  }

  // Types at the start of the row's text (or, when typed is empty, types
  // again all that the text shows) and presses Enter; gives what the text
  // showed before.
  wxString TypeIntoTheRow(const wxString& name, const wxString& typed) {
    return TypeIntoRowText(name, [&typed](wxTextCtrl& text) {
      if (typed.empty()) {
        const wxString shown = text.GetValue();
        text.Clear();
        text.AppendText(shown);
      } else {
        text.SetInsertionPoint(0);
        text.WriteText(typed);
      }
    });
  }

  // Clicks the row's button; in the editor that opens, types at the start
  // (nothing when typed is empty) and clicks its Save or OK button. Gives
  // what the editor showed.
  wxString TypeIntoTheEditor(const wxString& name, const wxString& typed) {
    EXPECT_TRUE(Grid()->SelectProperty(Row(name), true));
    wxWindow* button = Grid()->GetEditorControlSecondary();
    if (button == nullptr) {
      ADD_FAILURE() << "the row has no button";
      return wxString();
    }
    wxString shown;
    bool ended = false;
    ModalScript script;
    script.Custom([&](wxDialog* dialog) {
      // The editor runs modally as it does for a user, and is ended by its button.
      dialog->CallAfter([&, dialog] {
        EditorText editor(dialog);
        wxWindow* save = dialog->FindWindow(wxID_OK);
        if (!editor.Found() || save == nullptr) {
          ADD_FAILURE() << "no text or no Save button in " << dialog->GetTitle();
          dialog->EndModal(wxID_CANCEL);
          return;
        }
        shown = editor.Get();
        if (!typed.empty()) editor.TypeAtStart(typed);
        wxCommandEvent click(wxEVT_BUTTON, save->GetId());
        click.SetEventObject(save);
        save->GetEventHandler()->ProcessEvent(click);
        ended = !dialog->IsModal();
        if (!ended) dialog->EndModal(wxID_CANCEL);
      });
      return static_cast<int>(wxID_NONE);
    });
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(ended) << "the Save button did not end the editor";
    return shown;
  }
};

// Typed at the start of a row or an editor: a backslash-n stays two characters.
const char* const kTyped = "x\\n";

TEST_P(TextRowCommitTest, ChangesOnlyWhatWasTyped) {
  const TextRow& row = *GetParam().row;
  const Edit edit = GetParam().edit;
  OpenTextReport();
  if (HasFatalFailure()) return;
  ASSERT_EQ(row.held(*CurrentReport()).utf8_string(), row.text) << "the file keeps the text";
  ShowPageOf(row);
  if (HasFatalFailure()) return;
  const bool typed = edit == Edit::RowTyped || edit == Edit::EditorTyped;
  if (edit == Edit::RowAsShown || edit == Edit::RowTyped) {
    EXPECT_EQ(TypeIntoTheRow(row.row, typed ? kTyped : "").utf8_string(), row.text) << "the row shows the text as it is";
  } else {
    EXPECT_EQ(TypeIntoTheEditor(row.row, typed ? kTyped : "").utf8_string(), row.text) << "the editor shows the text";
  }
  EXPECT_EQ(row.held(*CurrentReport()).utf8_string(), typed ? kTyped + std::string(row.text) : row.text);
  EXPECT_EQ(frame_->IsReportModified(CurrentReport()), typed);
  EXPECT_TRUE(messages_.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, TextRowCommitTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<TextRowCase>& info) { return CaseName(info.param); });

}  // namespace
