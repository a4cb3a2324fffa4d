// Keys typed into a row of numbers, under a locale with a decimal comma
// (the test locale): a comma or a full stop reaches the text and is read
// or refused there with the text, never dropped on the way; the keypad's
// decimal key types the "." the rows read, whatever GTK makes of it.
#include <clocale>
#include <string>

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "chart/definition/chart_definition.h"
#include "inspector/real_number_property.h"
#include "inspector_fixture.h"
#include "model/drag_shape.h"
#include "model/quorvel_section.h"
#include "support/case_names.h"
#include "support/event_wait.h"

namespace inspectortest {
namespace {

// Keys of a case: characters typed on the keyboard, and two keypad keys.
constexpr char kKeypadDecimal = 'D';     // the keypad's decimal key, as the X keyboard gives it
constexpr char kKeypadAsComma = 'C';     // the same key, given by GTK as the locale's comma
constexpr char kKeypadSeparator = 'S';   // the keypad's separator key, given as a comma

struct TypedKeys {
  const char* what;
  bool chart;           // the target line's real value, else the frame's border width
  const char* keys;
  const char* shown;    // what the row's text holds before Enter
  const char* stored;   // the value written, null when the text is refused
};

const TypedKeys kTypedKeys[] = {
    {"real with a full stop", true, "1.5", "1.5", "1.5"},
    {"real with a comma", true, "1,5", "1,5", nullptr},
    {"real with the keypad decimal key", true, "1D5", "1.5", "1.5"},
    {"real with the keypad key given as a comma", true, "1C5", "1.5", "1.5"},
    {"real with the keypad separator key", true, "-0S25", "-0.25", "-0.25"},
    {"real with a letter", true, "1x5", "15", "15"},
    {"whole with a comma", false, "1,5", "1,5", nullptr},
    {"whole with a full stop", false, "1.5", "1.5", nullptr},
    {"whole with the keypad key given as a comma", false, "1C5", "1.5", nullptr},
    {"whole digits", false, "15", "15", "15"},
};

class NumberKeysTest : public InspectorTest, public ::testing::WithParamInterface<TypedKeys> {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    section = new QuorvelSection("Details", 60, 0, SectionKind::Details, true, 0, *wxWHITE, "", "");
    report->sections.push_back(section);
    host.section = section;
    chart = AddShape(ShapeKind::Chart, "chart");
    chart->chart.targetLines.resize(1);
    chart->chart.targetLines[0].value = 2.5;
    frame = AddShape(ShapeKind::Frame, "frame");
    frame->borderWidth = 2;
  }

  DragShape* AddShape(std::int32_t kind, const wxString& name) {
    auto* shape = new DragShape(kind, name, wxString(), section);
    shape->width = 200;
    shape->height = 100;
    section->shapes.push_back(shape);
    return shape;
  }

  // Selects the row, gives its text the focus and types the keys into it;
  // returns once every key has gone through.
  wxTextCtrl* TypeKeys(wxPGProperty* row, const char* keys) {
    wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
    if (row == nullptr || !grid->SelectProperty(row, true)) return nullptr;
    grid->EnsureVisible(row);
    auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
    if (editor == nullptr) return nullptr;
    editor->SelectAll();
    wxUIActionSimulator simulator;
    // Keys go to the window under the pointer: there is no window manager.
    simulator.MouseMove(editor->GetScreenRect().GetPosition() + wxPoint(4, 4));
    editor->SetFocus();
    if (!testsupport::WaitForEvents([&] { return wxWindow::FindFocus() == editor; })) {
      ADD_FAILURE() << "the row's text did not take the focus";
      return nullptr;
    }
    int released = 0;
    const auto countRelease = [&](wxKeyEvent& event) {
      ++released;
      event.Skip();
    };
    editor->Bind(wxEVT_KEY_UP, countRelease);
    int expected = 0;
    for (const char* key = keys; *key != '\0'; ++key) {
      if (*key == kKeypadAsComma || *key == kKeypadSeparator) {
        // What GTK gives for the key under a keyboard with a decimal comma.
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = *key == kKeypadAsComma ? WXK_NUMPAD_DECIMAL : WXK_NUMPAD_SEPARATOR;
        press.m_uniChar = ',';
        press.SetEventObject(editor);
        editor->ProcessWindowEvent(press);
        continue;
      }
      simulator.Char(*key == kKeypadDecimal ? static_cast<int>(WXK_NUMPAD_DECIMAL) : *key);
      ++expected;
      // In order: each key has gone through before the next is typed.
      if (!testsupport::WaitForEvents([&] { return released >= expected; })) {
        ADD_FAILURE() << "the key " << *key << " did not reach the row";
        break;
      }
    }
    editor->Unbind(wxEVT_KEY_UP, countRelease);
    return editor;
  }

  void PressEnter(wxTextCtrl* editor) {
    wxCommandEvent enter(wxEVT_TEXT_ENTER, editor->GetId());
    enter.SetEventObject(editor);
    enter.SetString(editor->GetValue());
    editor->ProcessWindowEvent(enter);
    Pump();
  }

  wxString Held() const {
    return GetParam().chart ? RealNumberText(chart->chart.targetLines[0].value) : wxString::Format("%d", frame->borderWidth);
  }

  QuorvelSection* section = nullptr;
  DragShape* chart = nullptr;
  DragShape* frame = nullptr;
};

TEST_P(NumberKeysTest, ReachTheRowsText) {
  const TypedKeys& c = GetParam();
  ASSERT_EQ(*std::localeconv()->decimal_point, ',') << "the test locale has a decimal comma";
  if (c.chart)
    inspector->ShowShapeProperties(chart);
  else
    inspector->ShowShapeProperties(frame);
  const wxString rowName = c.chart ? "Target 1 value" : "Border width";
  const wxString before = Held();
  wxTextCtrl* editor = TypeKeys(Find(rowName), c.keys);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetValue(), wxString(c.shown)) << "typed " << c.keys;
  if (c.stored != nullptr) {
    PressEnter(editor);
    EXPECT_EQ(Held(), wxString(c.stored));
    EXPECT_EQ(host.modifiedCalls, 1);
    return;
  }
  SeenMessage seen;
  wxTEST_DIALOG(PressEnter(editor), ExpectMessage(&seen));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.caption, rowName);
  EXPECT_NE(seen.message.Find(wxString("\"") + c.shown + "\""), wxNOT_FOUND) << seen.message.utf8_string();
  EXPECT_EQ(Held(), before);
  EXPECT_EQ(host.modifiedCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, NumberKeysTest, ::testing::ValuesIn(kTypedKeys), testsupport::NameFromWhat());

}  // namespace
}  // namespace inspectortest
