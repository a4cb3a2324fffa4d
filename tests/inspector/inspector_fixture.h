#pragma once
// A property inspector in a frame of its own, with a host that records what
// the inspector asks of the main window, and helpers that read the page's
// rows and change them through the grid's own change path.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/filedlg.h>

#include "inspector/inspector_host.h"
#include "inspector/property_inspector.h"
#include "model/quorvel.h"

// Failures of the modal expectations become test failures, not asserts.
class GTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS GTestModalHook
#include <wx/modalhook.h>
#include <wx/testing.h>

class GTestModalHook : public wxTestingModalHook {
 public:
  GTestModalHook(const char* file, int line, const char* func) : wxTestingModalHook(file, line, func) {}

 protected:
  void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

inline void PrintTo(const wxString& text, std::ostream* os) { *os << '"' << text.utf8_string() << '"'; }

namespace inspectortest {

struct SeenMessage {
  wxString message;
  wxString caption;
  long style = 0;
  int count = 0;
};

// Answers a message box with OK and keeps its text.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  explicit ExpectMessage(SeenMessage* seen) : seen_(seen) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    seen_->message = dialog->GetMessage();
    seen_->caption = dialog->GetCaption();
    seen_->style = dialog->GetMessageDialogStyle();
    ++seen_->count;
    return wxID_OK;
  }

 private:
  SeenMessage* seen_;
};

// Answers a file dialog: keeps the name it proposed, then chooses the path
// (with OK) or cancels.
class ExpectFile : public wxExpectModalBase<wxFileDialog, ExpectFile> {
 public:
  ExpectFile(const wxString& path, int id = wxID_OK, wxString* proposed = nullptr)
      : path_(path), id_(id), proposed_(proposed) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override;

 private:
  wxString path_;
  int id_;
  wxString* proposed_;
};

class FakeHost : public InspectorHost {
 public:
  Quorvel* GetInspectedReport() override { return report; }
  Quorvel* GetParentReport(Quorvel*) override { return parent; }
  QuorvelSection* GetSelectedSection() override { return section; }
  void SetReportModified(bool value) override {
    ++modifiedCalls;
    modified = value;
  }
  void RefreshDesignPage() override { ++repaints; }
  void FillTree() override { ++treeFills; }
  void SortSections() override { ++sorts; }
  void RefreshRulers(bool) override { ++rulerRefreshes; }
  void SetPageSizeMm(const wxSize& size) override { pageSize = size; }
  void ApplyConnectionToReportTree(Quorvel*, const wxString& type, const wxString& connection) override {
    appliedType = type;
    appliedConnection = connection;
  }

  Quorvel* report = nullptr;
  Quorvel* parent = nullptr;
  QuorvelSection* section = nullptr;
  bool modified = false;
  int modifiedCalls = 0;
  int repaints = 0;
  int treeFills = 0;
  int sorts = 0;
  int rulerRefreshes = 0;
  wxSize pageSize;
  wxString appliedType;
  wxString appliedConnection;
};

struct Row {
  std::string name;
  std::string kind;       // class of the row
  std::string valueType;  // type of its value ("null" for none)
  bool readOnly = false;

  bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& row) {
  return os << "{\"" << row.name << "\", \"" << row.kind << "\", \"" << row.valueType << "\", "
            << (row.readOnly ? "ro" : "rw") << "}";
}

std::string KindOf(wxPGProperty* property);

class InspectorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Rows in page order, children of plain parent rows included.
  std::vector<Row> Rows() const;
  wxPGProperty* Find(const wxString& name) const;
  wxString Text(const wxString& name) const;
  wxVariant Value(const wxString& name) const;
  // Through the grid's change path, then lets deferred work run.
  bool Change(const wxString& name, const wxVariant& value);
  // Types the text into the row's own text editor and presses Enter, as a
  // user does: the page may be rebuilt from inside the grid's event while
  // its editor is open.
  void Type(wxPGProperty* row, const wxString& text);
  void Type(const wxString& name, const wxString& text);
  // What the text editor of the selected row shows.
  wxString EditorText() const;
  // A changed event for a value the grid's own checks would refuse.
  void SendChanged(const wxString& name, const wxVariant& value);
  void Pump();
  // Sets dataValid and a cache key so that dropping the data shows.
  void MarkPrepared(Quorvel* target);
  bool DataDropped(const Quorvel* target) const { return target->dataValid == 0 && target->dataCacheKey.empty(); }

  std::unique_ptr<Quorvel> report;
  FakeHost host;
  wxFrame* frame = nullptr;
  PropertyInspector* inspector = nullptr;
};

}  // namespace inspectortest
