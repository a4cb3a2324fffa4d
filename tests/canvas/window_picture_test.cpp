// The pictures the canvas and its rulers keep of what they painted: after
// every kind of change the window's paint shows what a full paint draws,
// and a paint that nothing asked for (the toolkit repainting the page by
// itself, as when a window that covered it goes away) copies the picture
// instead of drawing the report again; a picture is drawn again for a window
// of a new size or content scale.
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/dcgraph.h>

#include "canvas/canvas_commands.h"
#include "canvas/rulers.h"
#include "editing_fixture.h"
#include "support/drawing_canvas.h"
#include "support/event_wait.h"

namespace canvastest {
namespace {

using rendertest::DifferingPixels;

// The three windows of a design page as painted.
struct Shown {
  wxImage canvas;
  wxImage top;
  wxImage left;
};

// Pixels that differ between two paintings of the page; a change of size
// counts as one.
int Differing(const Shown& a, const Shown& b) {
  int n = 0;
  for (auto part : {&Shown::canvas, &Shown::top, &Shown::left}) {
    const wxImage& x = a.*part;
    const wxImage& y = b.*part;
    n += x.GetSize() == y.GetSize() ? DifferingPixels(x, y) : 1;
  }
  return n;
}

template <typename Window, typename PaintFn>
wxImage PaintInto(Window* window, PaintFn paint) {
  const wxSize size = window->GetClientSize();
  rendertest::Canvas bitmap(size.x, size.y);
  paint(bitmap.dc(), size);
  return bitmap.Image();
}

class WindowPictures : public EditingTest {
 public:
  // What the changes below reach, as a user's hand and the main window do.
  using DesignPageTest::Canvas;
  using DesignPageTest::frame_;
  using DesignPageTest::page_;
  using EditingTest::Click;
  using EditingTest::details_;
  using EditingTest::Drag;
  using EditingTest::DragTo;
  using EditingTest::Key;
  using EditingTest::Mouse;
  using EditingTest::Press;
  using EditingTest::ReleaseAt;
  using EditingTest::ToWindow;

 protected:
  void SetUp() override {
    EditingTest::SetUp();
    title_ = AddShape(header_, ShapeKind::Label, "title", 20, 20, 200, 40);
    title_->value = "Sales";
    title_->font = wxFont(wxFontInfo(12).FaceName("DejaVu Sans"));
    box_ = AddShape(details_, ShapeKind::Frame, "box", 300, 10, 120, 30);
    AddShape(footer_, ShapeKind::Line, "rule", 0, 40, 600, 0);
    Canvas()->LayoutSections();
    // The page was shown, and painted, before the elements came: a report
    // built behind its back is shown by asking for a repaint.
    Canvas()->Refresh(false);
  }

  // What each window's paint puts on the screen, through the function its
  // paint handler calls.
  Shown WindowPaints() {
    Shown shown;
    shown.canvas = PaintInto(Canvas(), [this](wxMemoryDC& dc, const wxSize& size) {
      Canvas()->PaintWindow(dc, wxRect(size));
    });
    shown.top = PaintInto(Top(), [this](wxMemoryDC& dc, const wxSize& size) { Top()->PaintWindow(dc, wxRect(size)); });
    shown.left =
        PaintInto(Left(), [this](wxMemoryDC& dc, const wxSize& size) { Left()->PaintWindow(dc, wxRect(size)); });
    return shown;
  }

  // Everything drawn anew, as every paint did before the windows kept
  // pictures.
  Shown FullPaints() {
    Shown shown;
    shown.canvas = PaintInto(Canvas(), [this](wxMemoryDC& dc, const wxSize&) { Canvas()->PaintClientArea(dc); });
    // Their text as the rulers drew it on the window.
    shown.top = PaintInto(Top(), [this](wxMemoryDC& dc, const wxSize& size) {
      wxGCDC smooth(dc);
      UseWindowFontOptions(smooth, dc);
      Top()->Paint(smooth, size);
    });
    shown.left = PaintInto(Left(), [this](wxMemoryDC& dc, const wxSize& size) {
      wxGCDC smooth(dc);
      UseWindowFontOptions(smooth, dc);
      Left()->Paint(smooth, size);
    });
    return shown;
  }

 public:
  MyTopLabels* Top() const { return Canvas()->topRuler; }
  MyRightLabels* Left() const { return Canvas()->leftRuler; }

  void RulerMouse(wxWindow* ruler, wxEventType type, const wxPoint& at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.SetEventObject(ruler);
    ruler->ProcessWindowEvent(event);
  }

  // A second page on the same report, as a subreport open in two tabs.
  MyScrolledWindow* SecondPage() {
    if (!second_) {
      second_ = new MyScrolledWindow(frame_, wxID_ANY, wxPoint(0, 0), 200, 300, report_, &host_);
      second_->ownsReport = false;  // the first page owns the report
      Yield();
      second_->canvas->LayoutSections();
    }
    return second_;
  }

  DragShape* title_ = nullptr;
  DragShape* box_ = nullptr;
  MyScrolledWindow* second_ = nullptr;
};

struct Change {
  const char* name;
  std::function<void(WindowPictures&)> apply;
  // Done and painted before the change, when the change needs a state.
  std::function<void(WindowPictures&)> prepare = nullptr;
  // Ends what the change left going.
  std::function<void(WindowPictures&)> finish = nullptr;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

// The theme's font before a case changed it.
std::string& ThemeFontBefore() {
  static std::string font;
  return font;
}

// Centres of the elements on the page: the header is 100 high and each band
// is followed by a 4-unit separator.
const wxPoint kTitle(120, 40);
const wxPoint kBox(360, 129);

const Change kChanges[] = {
    {"ClickSelects", [](WindowPictures& t) { t.Click(kBox); }},
    {"PointerHovers", [](WindowPictures& t) { t.Mouse(wxEVT_MOTION, kTitle); }},
    {"ArrowKeyMoves",
     [](WindowPictures& t) {
       t.Click(kBox);
       t.Key(WXK_RIGHT);
     }},
    {"DragInProgress",
     [](WindowPictures& t) {
       t.Press(kBox);
       t.DragTo(kBox);
       t.DragTo(kBox + wxPoint(60, 5));
     },
     nullptr, [](WindowPictures& t) { t.ReleaseAt(kBox + wxPoint(60, 5)); }},
    {"DragEnds", [](WindowPictures& t) { t.Drag(kBox, kBox + wxPoint(60, 5)); }},
    {"Undo", [](WindowPictures& t) { t.Canvas()->Undo(); },
     [](WindowPictures& t) { t.Drag(kBox, kBox + wxPoint(60, 5)); }},
    {"Redo", [](WindowPictures& t) { t.Canvas()->Redo(); },
     [](WindowPictures& t) {
       t.Drag(kBox, kBox + wxPoint(60, 5));
       t.Canvas()->Undo();
     }},
    {"Paste",
     [](WindowPictures& t) {
       t.Click(kTitle);
       t.Canvas()->CopySelected();
       t.Canvas()->SetPastePoint(wxPoint(400, 110));
       t.Canvas()->PasteAtCursor();
     }},
    {"Delete",
     [](WindowPictures& t) {
       t.Click(kTitle);
       t.Canvas()->DeleteSelected();
     }},
    {"Drop", [](WindowPictures& t) { t.Canvas()->InsertElement(t.ToWindow(wxPoint(50, 160)), "Frame", "", "", "", "", ""); }},
    {"PropertyChangedAndPageRepainted",
     [](WindowPictures& t) {
       // As the inspector's change handler does: the model, then the page.
       t.box_->backgroundColor = wxColour(200, 40, 40);
       t.title_->value = "Sales by region";
       t.page_->Refresh(true);
     }},
    {"GuideAddedOnTheTopRuler",
     [](WindowPictures& t) {
       t.RulerMouse(t.Top(), wxEVT_LEFT_DOWN, wxPoint(200, 10));
       t.RulerMouse(t.Top(), wxEVT_LEFT_UP, wxPoint(200, 10));
     }},
    {"GuideAddedOnTheLeftRuler",
     [](WindowPictures& t) {
       const int strip = t.Left()->GetClientSize().x - 8;
       t.RulerMouse(t.Left(), wxEVT_LEFT_DOWN, wxPoint(strip, 120));
       t.RulerMouse(t.Left(), wxEVT_LEFT_UP, wxPoint(strip, 120));
     }},
    {"SectionInsertedFromTheRulerMenu",
     [](WindowPictures& t) {
       t.Left()->menuSection = t.details_;
       wxCommandEvent event(wxEVT_MENU, SectionMenuId::Insert);
       event.SetEventObject(t.Left());
       t.Left()->ProcessWindowEvent(event);
     }},
    {"CaptionChangedAndRulersRepainted",
     [](WindowPictures& t) {
       // As a renamed group repaints the rulers alone.
       t.details_->order = 3;
       t.Canvas()->RefreshRulers(false);
     }},
    {"Zoom", [](WindowPictures& t) { t.Canvas()->ZoomBy(2.0); }},
    {"Scroll", [](WindowPictures& t) { t.page_->Scroll(0, 40); }},
    {"WindowResized", [](WindowPictures& t) { t.frame_->SetClientSize(760, 560); }},
    {"RulerFontChanges", [](WindowPictures& t) {
       // A new theme gives the windows another font.
       for (wxWindow* ruler : {static_cast<wxWindow*>(t.Top()), static_cast<wxWindow*>(t.Left())})
         ruler->SetFont(wxFont(wxFontInfo(13).FaceName("DejaVu Serif")));
     }},
    {"ThemeFontChanges",
     [](WindowPictures&) {
       // As the desktop gives GTK another font: nothing of the program asks
       // for a repaint.
       gchar* font = nullptr;
       g_object_get(gtk_settings_get_default(), "gtk-font-name", &font, nullptr);
       ThemeFontBefore() = font ? font : "";
       g_free(font);
       g_object_set(gtk_settings_get_default(), "gtk-font-name", "DejaVu Serif 13", nullptr);
     },
     nullptr,
     [](WindowPictures&) {
       g_object_set(gtk_settings_get_default(), "gtk-font-name", ThemeFontBefore().c_str(), nullptr);
     }},
    {"ChangedFromAnotherPageOnTheReport",
     [](WindowPictures& t) {
       MyCanvas* other = t.SecondPage()->canvas;
       other->SelectOnly(t.box_);
       other->BeginGeometryChange();
       t.box_->x += 80;
       other->EndGeometryChange();
       other->Refresh(false);
     }},
    {"TabHiddenAndShownAgain",
     [](WindowPictures& t) {
       // Nothing on a hidden tab asks for a repaint: it keeps no picture.
       t.page_->Hide();
       t.box_->x += 80;
       t.page_->Show();
     }},
};

class WindowPicturesAfter : public WindowPictures, public ::testing::WithParamInterface<Change> {};

TEST_P(WindowPicturesAfter, TheWindowShowsWhatAFullPaintDraws) {
  if (GetParam().prepare) {
    GetParam().prepare(*this);
    Yield();
  }
  const Shown before = WindowPaints();
  ASSERT_EQ(Differing(before, FullPaints()), 0);
  GetParam().apply(*this);
  Yield();
  const Shown full = FullPaints();
  // The change shows: a picture kept from before would be wrong.
  EXPECT_GT(Differing(before, full), 0);
  EXPECT_EQ(Differing(WindowPaints(), full), 0);
  if (GetParam().finish) GetParam().finish(*this);
}

INSTANTIATE_TEST_SUITE_P(Changes, WindowPicturesAfter, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// A change made behind the windows' backs stands for "nothing changed": no
// window was asked to repaint, so a paint that still shows the old picture
// copied it instead of drawing the report.
TEST_F(WindowPictures, APaintNothingAskedForCopiesThePicture) {
  const Shown first = WindowPaints();
  box_->x += 100;
  title_->value = "Changed";
  details_->order = 2;  // the left ruler's caption
  ASSERT_GT(Differing(first, FullPaints()), 0);
  EXPECT_EQ(Differing(WindowPaints(), first), 0);
}

// The toolkit repainting the page by itself, past every repaint request of
// this program, as when a window that covered it goes away.
TEST_F(WindowPictures, TheToolkitsOwnRepaintDrawsNoReport) {
  testsupport::PaintCount canvasPaints(Canvas());
  testsupport::PaintCount topPaints(Top());
  testsupport::PaintCount leftPaints(Left());
  auto allPainted = [&] { return canvasPaints.paints > 0 && topPaints.paints > 0 && leftPaints.paints > 0; };
  page_->Refresh(false);
  ASSERT_TRUE(testsupport::WaitForEvents(allPainted));
  const Shown first = WindowPaints();

  box_->x += 100;
  details_->order = 2;
  for (testsupport::PaintCount* count : {&canvasPaints, &topPaints, &leftPaints}) count->paints = 0;
  page_->wxScrolledWindow::Refresh(false);
  page_->Update();
  ASSERT_TRUE(testsupport::WaitForEvents(allPainted));
  // Had those paints drawn the report, the pictures would show the change.
  EXPECT_EQ(Differing(WindowPaints(), first), 0);
}

// What a picture's bitmap is made for: a window whose size or content scale
// changed shows a picture drawn for it, whether or not anything asked for a
// repaint (a window moved to a screen of another scale asks for none). A
// design that changed behind the picture's back shows that it was drawn.
struct FrameCase {
  const char* name;
  PictureFrame first;
  PictureFrame then;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class PictureFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PictureFrames, ANewFrameDrawsThePictureAgain) {
  const FrameCase& c = GetParam();
  WindowPicture picture;
  wxColour design = *wxRED;
  const auto draw = [&design](wxMemoryDC& dc) {
    dc.SetBackground(wxBrush(design));
    dc.Clear();
  };
  const auto paint = [&](const PictureFrame& frame) {
    rendertest::Canvas window(frame.size.x, frame.size.y);
    picture.Paint(window.dc(), wxRect(frame.size), frame, draw);
    return window.Image().Copy();
  };
  paint(c.first);
  design = *wxBLUE;
  const wxImage shown = paint(c.then);
  const wxSize size = c.then.size;
  for (const wxPoint& at : {wxPoint(2, 2), wxPoint(size.x / 2, size.y / 2), wxPoint(size.x - 3, size.y - 3)}) {
    EXPECT_EQ(rendertest::PixelAt(shown, at.x, at.y), (rendertest::Rgb{0, 0, 255})) << at.x << ", " << at.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, PictureFrames,
                         ::testing::Values(FrameCase{"Wider", {{60, 40}, 1.0}, {{120, 40}, 1.0}},
                                           FrameCase{"Taller", {{60, 40}, 1.0}, {{60, 90}, 1.0}},
                                           FrameCase{"Smaller", {{60, 40}, 1.0}, {{30, 20}, 1.0}},
                                           FrameCase{"ScaledUp", {{60, 40}, 1.0}, {{60, 40}, 2.0}},
                                           FrameCase{"ScaledDown", {{60, 40}, 2.0}, {{60, 40}, 1.0}}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// The same frame and no request: the picture is copied as it was drawn.
TEST(PictureFrame, TheSameFrameCopiesThePicture) {
  WindowPicture picture;
  wxColour design = *wxRED;
  const auto draw = [&design](wxMemoryDC& dc) {
    dc.SetBackground(wxBrush(design));
    dc.Clear();
  };
  const PictureFrame frame{{60, 40}, 1.0};
  {
    rendertest::Canvas window(60, 40);
    picture.Paint(window.dc(), wxRect(frame.size), frame, draw);
  }
  design = *wxBLUE;
  rendertest::Canvas window(60, 40);
  picture.Paint(window.dc(), wxRect(frame.size), frame, draw);
  EXPECT_EQ(rendertest::PixelAt(window.Image(), 30, 20), (rendertest::Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace canvastest
