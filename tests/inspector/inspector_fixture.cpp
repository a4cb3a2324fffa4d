/*
 * Builds the world for each inspector test and the helpers that read and change its page. SetUp
 * turns toolkit assertions into test failures, creates a report for the fake host to hand out,
 * shows a PropertyInspector alone in a frame of fixed size and pumps events so the first page and
 * its layout are done. Rows, Find, Text and Value walk the current page with categories included.
 * Change, Type and SendChanged each alter a row in their own way and end with Pump, so deferred
 * rebuilds have run before a test checks anything. TearDown destroys and pumps away the frame
 * before the report is freed.
 */
#include "inspector_fixture.h"

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/propgrid/advprops.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "inspector/custom_colour_property.h"
#include "inspector/editor_properties.h"
#include "inspector/size_property.h"

namespace inspectortest {

// Rows of the project's own classes are named by dynamic_cast, and the first match wins; any other
// row falls back to its wxWidgets class-info name, such as wxStringProperty.
std::string KindOf(wxPGProperty* property) {
  if (dynamic_cast<CustomColourProperty*>(property)) return "CustomColourProperty";
  if (dynamic_cast<PropertyGridLabelEditor*>(property)) return "PropertyGridLabelEditor";
  if (dynamic_cast<PropertyGridFormulaEditor*>(property)) return "PropertyGridFormulaEditor";
  if (dynamic_cast<PropertyGridImageEditor*>(property)) return "PropertyGridImageEditor";
  return wxString(property->GetClassInfo()->GetClassName()).utf8_string();
}

namespace {

// A non-fatal failure, so the test goes on and the report names the condition, the function and
// the place.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " (" << msg.utf8_string() << ") in "
                << func.utf8_string() << " at " << file.utf8_string() << ":" << line;
}

}  // namespace

int ExpectFile::OnInvoked(wxFileDialog* dialog) const {
  // Taken before anything is changed, so it holds the name the code under test offered.
  if (proposed_ != nullptr) *proposed_ = dialog->GetFilename();
  if (id_ == wxID_OK) {
    dialog->SetPath(path_);
    // GTK's chooser takes an existing file in only once it has read the
    // file's folder, which happens in the event loop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The wait ends after ten seconds even if the chooser never reports the path, and the chosen
    // id is returned either way.
    while (dialog->GetPath() != path_ && std::chrono::steady_clock::now() < end) {
      // Yield lets the chooser read the folder, and the short sleep keeps the loop from spinning.
      wxYield();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // With Cancel, or any id other than OK, the path is never set.
  return id_;
}

void InspectorTest::SetUp() {
  // Installed before any window exists, so assertions raised while the inspector is built count
  // too.
  wxSetAssertHandler(FailOnAssert);
  report = std::make_unique<Quorvel>("Sales");
  // The host gets a plain pointer, and the report stays owned by the fixture.
  host.report = report.get();
  frame = new wxFrame(nullptr, wxID_ANY, "inspector", wxDefaultPosition, wxSize(420, 700));
  inspector = new PropertyInspector(frame, &host);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(inspector, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  frame->Layout();
  // Lets the first page build and any idle work finish before the test body runs.
  Pump();
}

void InspectorTest::TearDown() {
  // Destroy only schedules the deletion; the Pump after it carries it out while the report is
  // still alive.
  frame->Destroy();
  Pump();
  // Leaves the host with no pointer into a report that is about to be freed.
  host.section = nullptr;
  report.reset();
}

std::vector<Row> InspectorTest::Rows() const {
  std::vector<Row> rows;
  wxPropertyGridPage* page = inspector->GetPropertyPage();
  // Categories come out as rows too, and their value type reads "null".
  for (wxPropertyGridIterator it = page->GetIterator(wxPG_ITERATE_NORMAL | wxPG_ITERATE_CATEGORIES); !it.AtEnd();
       ++it) {
    wxPGProperty* property = *it;
    rows.push_back({property->GetBaseName().utf8_string(), KindOf(property),
                    property->GetValue().GetType().utf8_string(), property->HasFlag(wxPG_PROP_READONLY) != 0});
  }
  return rows;
}

wxPGProperty* InspectorTest::Find(const wxString& name) const {
  wxPropertyGridPage* page = inspector->GetPropertyPage();
  for (wxPropertyGridIterator it = page->GetIterator(wxPG_ITERATE_NORMAL | wxPG_ITERATE_CATEGORIES); !it.AtEnd(); ++it)
    if ((*it)->GetBaseName() == name) return *it;
  return nullptr;
}

wxString InspectorTest::Text(const wxString& name) const {
  wxPGProperty* property = Find(name);
  // A readable marker, so a missing row fails the comparison instead of dereferencing null.
  return property ? property->GetValueAsString() : wxString("<missing>");
}

wxVariant InspectorTest::Value(const wxString& name) const {
  wxPGProperty* property = Find(name);
  return property ? property->GetValue() : wxVariant();
}

bool InspectorTest::Change(const wxString& name, const wxVariant& value) {
  wxPGProperty* property = Find(name);
  if (property == nullptr) {
    ADD_FAILURE() << "no row " << name.utf8_string();
    return false;
  }
  // Goes through the grid's own checks and changed event; the result tells whether the grid took
  // the value.
  const bool changed = inspector->GetManager()->GetGrid()->ChangePropertyValue(property, value);
  Pump();
  return changed;
}

void InspectorTest::Type(wxPGProperty* row, const wxString& text) {
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  // Selecting with focus opens the row's editor; a row that cannot be selected counts as no row.
  if (row == nullptr || !grid->SelectProperty(row, true)) {
    ADD_FAILURE() << "no row to type into";
    return;
  }
  // Only rows whose editor is a text control can be typed into; a checkbox or choice row fails
  // here.
  auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
  if (editor == nullptr) {
    ADD_FAILURE() << "the row " << row->GetName().utf8_string() << " has no text to type into";
    return;
  }
  editor->SetValue(text);
  wxCommandEvent enter(wxEVT_TEXT_ENTER, editor->GetId());
  enter.SetEventObject(editor);
  enter.SetString(text);
  // Sent through the editor control itself, so the grid handles it as a user's Enter, possibly
  // rebuilding the page from inside that handler.
  editor->ProcessWindowEvent(enter);
  Pump();
}

void InspectorTest::Type(const wxString& name, const wxString& text) {
  wxPGProperty* row = Find(name);
  if (row == nullptr) {
    ADD_FAILURE() << "no row " << name.utf8_string();
    return;
  }
  Type(row, text);
}

wxString InspectorTest::EditorText() const {
  auto* editor = dynamic_cast<wxTextCtrl*>(inspector->GetManager()->GetGrid()->GetEditorControl());
  // Also given when nothing is selected.
  return editor != nullptr ? editor->GetValue() : wxString("<no editor>");
}

void InspectorTest::SendChanged(const wxString& name, const wxVariant& value) {
  wxPGProperty* property = Find(name);
  // A fatal assertion here leaves only this helper, not the calling test.
  ASSERT_NE(property, nullptr) << name.utf8_string();
  // Stored directly, which skips the grid's validation such as min and max, before the changed
  // event is built by hand.
  property->SetValue(value);
  wxPropertyGrid* grid = inspector->GetManager()->GetGrid();
  wxPropertyGridEvent event(wxEVT_PG_CHANGED, grid->GetId());
  event.SetEventObject(grid);
  event.SetPropertyGrid(grid);
  event.SetProperty(property);
  grid->ProcessWindowEvent(event);
  Pump();
}

void InspectorTest::Pump() {
  // Several rounds, so events queued while earlier ones were handled also run; idle-time work
  // follows.
  for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);
  wxTheApp->ProcessIdle();
}

void InspectorTest::MarkPrepared(Quorvel* target) {
  // Both values differ from what DataDropped looks for, so only a real drop can make it true.
  target->dataValid = 1;
  target->dataCacheKey = "prepared";
}

}  // namespace inspectortest
