// Drops on the design page: what each drag text makes, where and how big,
// the images and subreports that come with a drop, and drops that must
// change nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/testing.h>

#include "canvas/designer_drag_text.h"
#include "canvas/element_insertion.h"
#include "canvas/report_drop_target.h"
#include "design_page_fixture.h"
#include "message_box_answer.h"
#include "support/report_fixture.h"

namespace {

using canvastest::AddSection;

struct SplitCase {
  const char* text;
  std::vector<wxString> fields;
};

// Each case pairs a drag text with the fields it must split into. A backslash escapes a tab or
// another backslash: "a\\\tb" gives one field, "a", tab, "b". A backslash before any other
// character stays as it is, so "c:\\dir" is unchanged. An empty text gives no fields at all, while
// consecutive or trailing tabs give empty fields.
TEST(DesignerDragText, SplitsAtUnescapedTabs) {
  const SplitCase cases[] = {
      {"", {}},
      {"Label", {"Label"}},
      {"Database\torders\tamount", {"Database", "orders", "amount"}},
      {"Variables\ta\\\tb", {"Variables", "a\tb"}},
      {"Parameters\tc:\\dir", {"Parameters", "c:\\dir"}},
      {"Summaries\tend\\\\", {"Summaries", "end\\"}},
      {"a\t\tb\t", {"a", "", "b", ""}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitDesignerDragText(c.text), c.fields) << c.text;
}

// Fields holding tabs and backslashes, including one ending in a backslash, must come back
// unchanged from a split of their join. So the join has to escape every tab and backslash that the
// split would otherwise read as a separator or escape.
TEST(DesignerDragText, JoinedFieldsSplitBackUnchanged) {
  const std::vector<std::vector<wxString>> cases = {
      {"Database", "orders", "name\\"},
      {"Database", "a\tb\\", "\\\t\\\\x"},
      {"Summaries", "total"},
      {"Label"},
  };
  for (const auto& fields : cases) EXPECT_EQ(SplitDesignerDragText(JoinDesignerDragText(fields)), fields);
}

// By these cases, a 360x120 image is halved to 180x60 and a 1000x100 one is held to width 180 with
// its height raised to 40. A 20x30 image, or one with no size, becomes 40x40. Images of 160x120
// and 180x120 keep their size.
TEST(ElementInsertion, ImageSizeFitsTheBox) {
  struct Case {
    int w0, h0, width, height;
  } const cases[] = {{360, 120, 180, 60}, {20, 30, 40, 40}, {1000, 100, 180, 40},
                     {160, 120, 160, 120}, {180, 120, 180, 120}, {0, 0, 40, 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(FitInsertedImageSize(c.w0, c.h0), wxSize(c.width, c.height)) << c.w0 << "x" << c.h0;
  }
}

// Sections of 100, 100 and 200 units: bands at 0, 104 and 208.
class DropTest : public canvastest::DesignPageTest {
 protected:
  void SetUp() override {
    report_ = new Quorvel("Drops");
    AddSection(*report_, "ReportHeader", SectionKind::ReportHeader, 100);
    AddSection(*report_, "PageHeader", SectionKind::PageHeader, 100);
    AddSection(*report_, "Details", SectionKind::Details, 200);
    MakePage(report_);
  }

  // x and y are window coordinates at the canvas's zoom and scroll. A new drop target is made on
  // each call, and OnDropText's result is returned as it is.
  bool Drop(int x, int y, const wxString& text) {
    ReportDropTarget target(Canvas());
    return target.OnDropText(x, y, text);
  }

  size_t ShapeCount() const {
    size_t count = 0;
    for (const QuorvelSection* section : report_->sections) count += section->shapes.size();
    return count;
  }

  Quorvel* report_ = nullptr;
};

// section is the index of the band expected to get the element. position is relative to that
// band's top, not to the page.
struct DropCase {
  const char* text;
  wxPoint at;
  size_t section;
  int kind;
  const char* name;
  const char* value;
  wxSize size;
  wxPoint position;
  int barcode;
  const char* table;
  const char* field;
};

// A Frame dropped at y 150 lands in band 1, which starts at 104, at y 46. A Barcode 2D dropped at
// y 104 lands at y 0, the top of that band. Escaped table and field texts keep their tab and
// backslash, and the name joins them with a dot.
TEST_F(DropTest, EachKindMakesItsElementAtThePoint) {
  const DropCase cases[] = {
      {"Label", {50, 10}, 0, ShapeKind::Label, "Label", "Label", {200, 20}, {50, 10}, 0, "", ""},
      {"Frame", {5, 150}, 1, ShapeKind::Frame, "wstawione", "ramka", {200, 50}, {5, 46}, 0, "", ""},
      {"Line", {30, 250}, 2, ShapeKind::Line, "Line", "Horizontal", {200, 1}, {30, 42}, 0, "", ""},
      {"Chart", {0, 0}, 0, ShapeKind::Chart, "Chart", "", {360, 220}, {0, 0}, 0, "", ""},
      {"Barcode 1D", {7, 99}, 0, ShapeKind::Label, "Barcode 1D", "123456789012", {220, 60}, {7, 99},
       BarcodeType::Code128, "", ""},
      {"Barcode 2D", {8, 104}, 1, ShapeKind::Label, "Barcode 2D", "QR Code", {96, 96}, {8, 0},
       BarcodeType::QrCode, "", ""},
      {"Database\torders\ttotal", {10, 300}, 2, ShapeKind::DataField, "orders.total", "orders.total", {200, 20},
       {10, 92}, 0, "orders", "total"},
      {"Variables\ttotal", {1, 1}, 0, ShapeKind::VarField, "{@total}", "{@total}", {200, 20}, {1, 1}, 0, "", ""},
      {"Parameters\tyear", {1, 1}, 0, ShapeKind::ParamField, "{?year}", "{?year}", {200, 20}, {1, 1}, 0, "", ""},
      {"Summaries\tTotal", {1, 1}, 0, ShapeKind::SumField, "Total", "{#Total}", {200, 20}, {1, 1}, 0, "", ""},
      {"Database\tt\\\tx\tc\\\\", {1, 1}, 0, ShapeKind::DataField, "t\tx.c\\", "t\tx.c\\", {200, 20}, {1, 1}, 0,
       "t\tx", "c\\"},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Each successful drop must mark the host modified exactly once, and for this report.
    const int before = host_.modifiedCount;
    QuorvelSection* section = report_->sections[c.section];
    const size_t count = section->shapes.size();
    ASSERT_TRUE(Drop(c.at.x, c.at.y, c.text));
    ASSERT_EQ(section->shapes.size(), count + 1);
    const DragShape* shape = section->shapes.back();
    EXPECT_EQ(shape->kind, c.kind);
    EXPECT_EQ(shape->name, c.name);
    EXPECT_EQ(shape->value, c.value);
    EXPECT_EQ(wxSize(shape->width, shape->height), c.size);
    EXPECT_EQ(wxPoint(shape->x, shape->y), c.position);
    EXPECT_EQ(shape->barcode, c.barcode);
    EXPECT_EQ(shape->table, c.table);
    EXPECT_EQ(shape->tableField, c.field);
    EXPECT_EQ(shape->section, section);
    EXPECT_EQ(host_.modifiedCount, before + 1);
    EXPECT_EQ(host_.modifiedReport, report_);
  }
}

TEST_F(DropTest, ZoomedDropLandsUnderThePointer) {
  Canvas()->SetZoom(2.0, wxPoint(0, 0));
  // At zoom 2, window point (100, 420) is page point (50, 210). The Details band starts at 208, so
  // the element sits at y 2 within it.
  ASSERT_TRUE(Drop(100, 420, "Label"));  // page point (50, 210): Details at 2
  const DragShape* shape = report_->sections[2]->shapes.back();
  EXPECT_EQ(wxPoint(shape->x, shape->y), wxPoint(50, 2));
}

// Only the empty text makes the drop fail. Unknown or wrongly cased kinds, and "Groups" drops, are
// accepted yet add nothing. A drop at y 100 or 103 falls in the gap between bands 0 and 1. A drop
// at y 408 or below is past the Details band, which ends at 208 + 200.
TEST_F(DropTest, DropsThatInsertNothing) {
  struct Case {
    const char* text;
    wxPoint at;
    bool result;
  } const cases[] = {
      {"", {10, 10}, false},          {"Groups\tg", {10, 10}, true},  {"label", {10, 10}, true},
      {"hello world", {10, 10}, true}, {"Label", {10, 100}, true},    {"Label", {10, 103}, true},
      {"Label", {10, 408}, true},      {"Label", {10, 5000}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Drop(c.at.x, c.at.y, c.text), c.result) << c.text << " at " << c.at.y;
  }
  EXPECT_EQ(ShapeCount(), 0u);
  EXPECT_EQ(host_.modifiedCount, 0);
  EXPECT_TRUE(report_->subReports.empty());
  // A target with no canvas refuses the drop.
  ReportDropTarget none(nullptr);
  EXPECT_FALSE(none.OnDropText(10, 10, "Label"));
}

TEST_F(DropTest, SubreportsInsertedOneAfterTheOtherStayApart) {
  // Both elements are 200x50 and take the same name as the subreport each one adds to
  // report_->subReports. Later names count up from 2.
  ASSERT_TRUE(Drop(10, 10, "Sub report"));
  ASSERT_TRUE(Drop(10, 150, "Sub report"));
  ASSERT_EQ(report_->subReports.size(), 2u);
  const DragShape* first = report_->sections[0]->shapes.back();
  const DragShape* second = report_->sections[1]->shapes.back();
  EXPECT_EQ(first->kind, ShapeKind::SubReport);
  EXPECT_EQ(first->value, "podraport");
  EXPECT_EQ(wxSize(first->width, first->height), wxSize(200, 50));
  EXPECT_EQ(first->name, "New subreport");
  EXPECT_EQ(second->name, "New subreport 2");
  EXPECT_EQ(report_->subReports[0]->name, first->name);
  EXPECT_EQ(report_->subReports[1]->name, second->name);

  // A new subreport has five sections whose names, kinds and heights are listed below. Each is
  // visible and opaque white, and only the Details section is marked as details.
  const Quorvel* sub = report_->subReports[1];
  EXPECT_TRUE(sub->isSubreport);
  struct Expected {
    const char* name;
    int kind;
    int height;
  } const sections[] = {{"RH", SectionKind::ReportHeader, 100},
                        {"PageHeader", SectionKind::PageHeader, 100},
                        {"Details", SectionKind::Details, 50},
                        {"ReportFooter", SectionKind::ReportFooter, 100},
                        {"PageFooter", SectionKind::PageFooter, 100}};
  ASSERT_EQ(sub->sections.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const QuorvelSection* s = sub->sections[i];
    EXPECT_EQ(s->name, sections[i].name);
    EXPECT_EQ(s->kind, sections[i].kind);
    EXPECT_EQ(s->height, sections[i].height);
    EXPECT_EQ(s->isDetails, sections[i].kind == SectionKind::Details);
    EXPECT_TRUE(s->visible);
    EXPECT_EQ(s->backgroundColor, wxColour(255, 255, 255, 255));
  }

  // A name freed by renaming is taken again; one still used is not.
  report_->subReports[0]->name = "Orders";
  // Both the first subreport and its element are renamed, so "New subreport" is free again. "New
  // subreport 2" is still in use, so the drop after that gets 3.
  report_->sections[0]->shapes.back()->name = "Orders";
  ASSERT_TRUE(Drop(10, 20, "Sub report"));
  EXPECT_EQ(report_->sections[0]->shapes.back()->name, "New subreport");
  ASSERT_TRUE(Drop(10, 30, "Sub report"));
  EXPECT_EQ(report_->sections[0]->shapes.back()->name, "New subreport 3");
}

TEST_F(DropTest, UndoTakesAnInsertedElementAwayButNotASubreport) {
  ASSERT_TRUE(Drop(10, 10, "Label"));
  ASSERT_TRUE(Drop(10, 150, "Sub report"));
  ASSERT_EQ(report_->sections[1]->shapes.size(), 1u);
  // The subreport element made no entry: Undo takes the label away.
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_TRUE(report_->sections[0]->shapes.empty());
  EXPECT_EQ(report_->sections[1]->shapes.size(), 1u);
  EXPECT_EQ(report_->subReports.size(), 1u);
  EXPECT_FALSE(Canvas()->Undo());
  ASSERT_TRUE(Canvas()->Redo());
  ASSERT_EQ(report_->sections[0]->shapes.size(), 1u);
  EXPECT_EQ(report_->sections[0]->shapes[0]->name, "Label");

  // A drop that inserts nothing leaves the history as it was.
  const size_t entries = Canvas()->undoStack.size();
  // A drop into the gap at y 102 and a "Groups" drop both return true, but neither may push an
  // entry.
  ASSERT_TRUE(Drop(10, 102, "Label"));
  ASSERT_TRUE(Drop(10, 10, "Groups"));
  EXPECT_EQ(Canvas()->undoStack.size(), entries);
}

// Answers the image file dialog with a path, or cancels.
class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
 public:
  explicit ChooseFile(const wxString& path, int id = wxID_OK) : path_(path), id_(id) {}

 protected:
  // Records the dialog's prompt, then sets the path and polls for up to 10 seconds, yielding every
  // 5 ms, until the dialog reports that path. The returned id becomes the dialog's modal result.
  // Cancel skips the path entirely.
  int OnInvoked(wxFileDialog* dialog) const override {
    message_ = dialog->GetMessage();
    if (id_ == wxID_OK) {
      dialog->SetPath(path_);
      // GTK's chooser takes the file in once it has read its folder.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (dialog->GetPath() != path_ && std::chrono::steady_clock::now() < end) {
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return id_;
  }

 public:
  // Static so the const OnInvoked can store the prompt and the test can read it after
  // wxTEST_DIALOG ends.
  static wxString message_;

 private:
  wxString path_;
  int id_;
};
wxString ChooseFile::message_;

// Each image is dropped at window y 250, which is y 42 in the Details band that starts at 208. The
// expected sizes follow FitInsertedImageSize's cases above. The three drops accumulate, so the
// band ends with three elements.
TEST_F(DropTest, ImagesAreFittedAndEmbedded) {
  TempFolder folder;
  struct Case {
    int w, h, width, height;
  } const cases[] = {{360, 120, 180, 60}, {20, 30, 40, 40}, {1000, 100, 180, 40}};
  for (const Case& c : cases) {
    const wxString path = folder.File(std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    wxImage image(c.w, c.h);
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
    wxTEST_DIALOG(ASSERT_TRUE(Drop(20, 250, "Image")), ChooseFile(path));
    EXPECT_EQ(ChooseFile::message_, "Select image");
    const DragShape* shape = report_->sections[2]->shapes.back();
    EXPECT_EQ(shape->kind, ShapeKind::Image);
    EXPECT_EQ(shape->name, wxFileName(path).GetFullName());
    EXPECT_EQ(wxSize(shape->width, shape->height), wxSize(c.width, c.height));
    EXPECT_EQ(wxPoint(shape->x, shape->y), wxPoint(20, 42));
    // The inserted image's background is fully transparent, and the file's bytes are embedded in
    // imageData.
    EXPECT_EQ(shape->backgroundColor, wxColour(0, 0, 0, 0));
    EXPECT_FALSE(shape->imageData.empty());
  }
  EXPECT_EQ(report_->sections[2]->shapes.size(), 3u);
}

TEST_F(DropTest, ImageThatIsNotAnImageOrCancelledInsertsNothing) {
  TempFolder folder;
  const wxString path = folder.File("notes.png");
  {
    wxFile file(path, wxFile::write);
    file.Write("this is not a picture");
  }
  canvastest::SeenMessage seen;
  // A file that can't be read as an image brings up a message box and adds nothing. A cancelled
  // chooser adds nothing either. The drop still reports success in both cases, and the host is
  // never marked modified.
  wxTEST_DIALOG(ASSERT_TRUE(Drop(20, 250, "Image")), ChooseFile(path), canvastest::TellMessage(&seen));
  EXPECT_EQ(seen.shownCaption, "Message");
  EXPECT_EQ(seen.text, "Wybrany plik nie jest obslugiwanym obrazem.");
  wxTEST_DIALOG(ASSERT_TRUE(Drop(20, 250, "Image")), ChooseFile(wxString(), wxID_CANCEL));
  EXPECT_EQ(ShapeCount(), 0u);
  EXPECT_EQ(host_.modifiedCount, 0);
}

}  // namespace
