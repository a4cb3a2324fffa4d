// Cut, copy and paste through the canvas's own element slot: what a pasted
// element carries, where it lands, its undo, and that it shares nothing with
// the element it was copied from. The system clipboard is not the canvas's:
// text on it is neither pasted nor replaced.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/rawbmp.h>

#include "canvas/canvas_clipboard.h"
#include "images/image_budget.h"
#include "canvas/canvas_commands.h"
#include "editing_fixture.h"
#include "message_box_answer.h"

namespace canvastest {
namespace {

// Bands: header 0..100, details 104..154, footer 158..238 (page y).
class CanvasClipboard : public EditingTest {
 protected:
  // Sends a menu command through the canvas's event handling, as a menu click would.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(Canvas());
    Canvas()->ProcessWindowEvent(event);
  }

  // Returns the section's last element, which is where a paste is appended, or null for an empty
  // section.
  DragShape* LastOf(QuorvelSection* section) const { return section->shapes.empty() ? nullptr : section->shapes.back(); }
};

// Makes a 24-bit bitmap of one colour by clearing a memory DC that draws into it.
wxBitmap SolidBitmap(const wxColour& colour, int w, int h) {
  wxBitmap bitmap(w, h, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(colour));
  dc.Clear();
  // Selecting wxNullBitmap releases the bitmap from the DC before it is returned.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// Writes every pixel through raw access, which does not unshare the data.
void PaintInPlace(wxBitmap& bitmap, const wxColour& colour) {
  wxNativePixelData data(bitmap);
  ASSERT_TRUE(data);
  wxNativePixelData::Iterator row(data);
  for (int y = 0; y < data.GetHeight(); ++y) {
    wxNativePixelData::Iterator p = row;
    for (int x = 0; x < data.GetWidth(); ++x, ++p) {
      p.Red() = colour.Red();
      p.Green() = colour.Green();
      p.Blue() = colour.Blue();
    }
    // Moves the row iterator down one row; the copy p walks the columns of the current row.
    row.OffsetY(data, 1);
  }
}

// "#RRGGBB" of one pixel.
std::string PixelAt(const wxBitmap& bitmap, int x, int y) {
  // Converting to wxImage allows per-pixel reads; the result is upper-case #RRGGBB.
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))
      .GetAsString(wxC2S_HTML_SYNTAX)
      .ToStdString();
}

void PutSystemText(const wxString& text) {
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
}

wxString SystemText() {
  wxString text;
  // No test expects this marker, so a clipboard that cannot be opened fails the comparison instead
  // of reading as empty.
  if (!wxTheClipboard->Open()) return "<not open>";
  // Either text format is accepted, so the check works wherever only one is offered.
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = data.GetText();
  }
  wxTheClipboard->Close();
  return text;
}

TEST_F(CanvasClipboard, PasteAfterCopyLandsOnTheCopiedPagePoint) {
  // (10, 20) in the details band is page (10, 124), but the stored point is
  // the element's own (10, 20): the header's band holds that page point.
  DragShape* original = Noted(details_, ShapeKind::Label, "orig", 10, 20, 60, 15);
  Canvas()->SelectOnly(original);
  Command(CanvasCommandId::Copy);
  // Copy fills the canvas's own slot, which is checked before the paste empties it.
  ASSERT_TRUE(Canvas()->HasClipboardShape());
  const int modified = host_.modifiedCount;
  Command(CanvasCommandId::Paste);

  DragShape* pasted = LastOf(header_);
  ASSERT_NE(pasted, nullptr);
  EXPECT_NE(pasted, original);
  EXPECT_EQ(pasted->section, header_);
  EXPECT_EQ(wxPoint(pasted->x, pasted->y), wxPoint(10, 20));
  EXPECT_EQ(wxSize(pasted->width, pasted->height), wxSize(60, 15));
  // The original stays alone in its band.
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{original}));
  // The paste empties the slot, so each copy allows one paste.
  EXPECT_FALSE(Canvas()->HasClipboardShape());
  EXPECT_GT(host_.modifiedCount, modified);
}

TEST_F(CanvasClipboard, PasteAtAChosenPointPutsTheTopLeftCornerThere) {
  Noted(footer_, ShapeKind::Label, "already", 0, 0, 10, 10);
  DragShape* original = Noted(header_, ShapeKind::Frame, "frame", 5, 5, 40, 30);
  Canvas()->SelectOnly(original);
  Canvas()->CopySelected();
  Canvas()->SetPastePoint(wxPoint(300, 170));  // footer band, 12 below its top
  Canvas()->PasteAtCursor();
  ASSERT_EQ(footer_->shapes.size(), 2u);
  DragShape* pasted = footer_->shapes.back();  // appended: drawn on top
  EXPECT_EQ(pasted->name, "frame");
  EXPECT_EQ(pasted->section, footer_);
  // The footer's top is at page y 158, so page y 170 becomes y 12 in the footer, and ShapePageRect
  // maps it back to 170.
  EXPECT_EQ(wxPoint(pasted->x, pasted->y), wxPoint(300, 12));
  EXPECT_EQ(ShapePageRect(pasted).GetTopLeft(), wxPoint(300, 170));
}

TEST_F(CanvasClipboard, SecondPasteDoesNothingUntilTheNextCopy) {
  DragShape* original = Noted(details_, ShapeKind::Label, "orig", 10, 20, 60, 15);
  Canvas()->SelectOnly(original);
  Canvas()->CopySelected();
  Canvas()->PasteAtCursor();
  const std::vector<ShapeState> once = State();
  const std::size_t entries = Canvas()->undoStack.size();
  // The slot is empty now, so neither the elements nor the undo stack change.
  Canvas()->PasteAtCursor();
  EXPECT_EQ(State(), once);
  EXPECT_EQ(Canvas()->undoStack.size(), entries);
  Canvas()->CopySelected();
  Canvas()->PasteAtCursor();
  EXPECT_EQ(header_->shapes.size(), 2u);
}

TEST_F(CanvasClipboard, PasteOffEveryBandKeepsTheClipboardFull) {
  DragShape* original = Noted(details_, ShapeKind::Label, "orig", 10, 20, 60, 15);
  Canvas()->SelectOnly(original);
  Canvas()->CopySelected();
  const std::vector<ShapeState> before = State();
  const int modified = host_.modifiedCount;
  // Page y 101 and 156 fall in the gaps between bands, and y 245 is below the footer. (900, 20) is
  // refused too, although y 20 is within the header's range.
  for (const wxPoint point : {wxPoint(10, 101), wxPoint(10, 156), wxPoint(10, 245), wxPoint(900, 20)}) {
    Canvas()->SetPastePoint(point);
    Canvas()->PasteAtCursor();
    // A refused paste leaves the element in the slot for a later try.
    EXPECT_TRUE(Canvas()->HasClipboardShape()) << point.x << "," << point.y;
  }
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(Canvas()->undoStack.empty());
  EXPECT_EQ(host_.modifiedCount, modified);
}

TEST_F(CanvasClipboard, CopyCarriesTheListedFieldsAndLeavesTheRestAtDefaults) {
  DragShape* field = Noted(details_, ShapeKind::DataField, "orders.placed", 12, 7, 140, 22);
  field->value = "{$orders.placed}";
  field->table = "orders";
  field->tableField = "placed";
  field->borderColor = wxColour(1, 2, 3);
  field->textColor = wxColour(200, 0, 0);
  field->backgroundColor = wxColour(0, 0, 200, 128);
  field->font = wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD);
  field->alignment = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
  field->barcode = BarcodeType::Code39;
  field->borderWidth = 3;
  field->imageData = "iVBORw0KGgo=";
  field->imageFormat = "png";
  field->imagePath = "/tmp/x.png";
  field->chart.title = "copied chart";
  // Not copied:
  field->canGrow = true;
  field->maxLines = 4;
  field->valueType = 3;
  field->dateFormat = "yyyy-MM-dd";
  field->decimalPoint = "1.000";
  field->decimalSeparator = ".";
  field->thousandsSeparator = ",";
  field->lineCap = kLineCapRound;
  field->extendBottom = true;
  field->moveBottom = true;
  // Like every field set after "Not copied", this is compared below with a freshly built element,
  // to show the paste came back with the default.
  field->conditionalFormats.push_back(ConditionalFormat{"{$orders.total} > 5", *wxRED, *wxWHITE, 1, 0});
  field->style = "Heading";

  Canvas()->SelectOnly(field);
  Canvas()->CopySelected();
  Canvas()->SetPastePoint(wxPoint(30, 130));
  Canvas()->PasteAtCursor();
  ASSERT_EQ(details_->shapes.size(), 2u);
  const DragShape* p = details_->shapes.back();

  EXPECT_EQ(p->kind, ShapeKind::DataField);
  EXPECT_EQ(p->name, "orders.placed");
  EXPECT_EQ(p->value, "{$orders.placed}");
  EXPECT_EQ(wxSize(p->width, p->height), wxSize(140, 22));
  EXPECT_EQ(p->table, "orders");
  EXPECT_EQ(p->tableField, "placed");
  EXPECT_EQ(p->borderColor, field->borderColor);
  EXPECT_EQ(p->textColor, field->textColor);
  EXPECT_EQ(p->backgroundColor, field->backgroundColor);
  EXPECT_EQ(p->font, field->font);
  EXPECT_EQ(p->alignment, field->alignment);
  EXPECT_EQ(p->barcode, BarcodeType::Code39);
  EXPECT_EQ(p->borderWidth, 3);
  EXPECT_EQ(p->imageData, "iVBORw0KGgo=");
  EXPECT_EQ(p->imageFormat, "png");
  EXPECT_EQ(p->imagePath, "/tmp/x.png");
  EXPECT_EQ(p->chart.title, "copied chart");

  // A freshly built element of the same kind gives the default of each field that is not copied.
  const DragShape defaults(ShapeKind::DataField, "d", "", details_);
  EXPECT_EQ(p->canGrow, defaults.canGrow);
  EXPECT_EQ(p->maxLines, defaults.maxLines);
  EXPECT_EQ(p->valueType, defaults.valueType);
  EXPECT_EQ(p->dateFormat, defaults.dateFormat);
  EXPECT_EQ(p->decimalPoint, defaults.decimalPoint);
  EXPECT_EQ(p->decimalSeparator, defaults.decimalSeparator);
  EXPECT_EQ(p->thousandsSeparator, defaults.thousandsSeparator);
  EXPECT_EQ(p->lineCap, defaults.lineCap);
  EXPECT_EQ(p->extendBottom, defaults.extendBottom);
  EXPECT_EQ(p->moveBottom, defaults.moveBottom);
  EXPECT_TRUE(p->conditionalFormats.empty());
  EXPECT_EQ(p->style, defaults.style);
}

TEST_F(CanvasClipboard, PastedElementSharesNoTextImageOrChartWithTheOriginal) {
  DragShape* original = Noted(details_, ShapeKind::Chart, "sales", 10, 5, 100, 40);
  original->value = "before";
  original->bitmap = SolidBitmap(*wxRED, 8, 8);
  original->chart.title = "Sales";
  Canvas()->SelectOnly(original);
  Canvas()->CopySelected();

  ASSERT_NE(Canvas()->clipboardShape, nullptr);
  // Copy already makes its own bitmap data, not a shared reference to the original's.
  EXPECT_FALSE(Canvas()->clipboardShape->bitmap.IsSameAs(original->bitmap));

  // Edits of the original after Copy do not reach the clipboard's copy,
  // not even pixels written in place.
  original->value = "after copy";
  original->chart.title = "Changed";
  original->chart.series.front().name = "Changed series";
  // Raw pixel writes skip wxBitmap's unsharing, so a bitmap still sharing data with the original
  // would show blue here.
  PaintInPlace(original->bitmap, *wxBLUE);
  Canvas()->SetPastePoint(wxPoint(200, 110));
  Canvas()->PasteAtCursor();
  ASSERT_EQ(details_->shapes.size(), 2u);
  DragShape* pasted = details_->shapes.back();
  EXPECT_EQ(pasted->value, "before");
  EXPECT_EQ(pasted->chart.title, "Sales");
  // This is the series name the chart held at copy time.
  EXPECT_EQ(pasted->chart.series.front().name, "Series 1");
  ASSERT_TRUE(pasted->bitmap.IsOk());
  EXPECT_FALSE(pasted->bitmap.IsSameAs(original->bitmap));
  EXPECT_EQ(PixelAt(pasted->bitmap, 4, 4), "#FF0000");

  // And edits of the pasted element do not reach the original.
  pasted->value = "pasted edit";
  // The reverse direction: edits of the pasted element must not reach the original's text, series
  // or pixels.
  pasted->chart.series.clear();
  PaintInPlace(pasted->bitmap, *wxGREEN);
  EXPECT_EQ(original->value, "after copy");
  EXPECT_EQ(original->chart.series.size(), 1u);
  EXPECT_EQ(PixelAt(original->bitmap, 4, 4), "#0000FF");
}

// Checks that the copy gets fresh data with the same size, colour and per-pixel alpha (77 at (1,
// 1)), and that an invalid bitmap gives an invalid result.
TEST(ClipboardCopy, BitmapCopyKeepsPixelsAndAlphaButNotTheData) {
  wxImage image(4, 3);
  image.SetRGB(wxRect(0, 0, 4, 3), 10, 20, 30);
  image.InitAlpha();
  image.SetAlpha(1, 1, 77);
  const wxBitmap source(image, 32);
  const wxBitmap copy = CopyBitmapPixels(source);
  ASSERT_TRUE(copy.IsOk());
  EXPECT_FALSE(copy.IsSameAs(source));
  const wxImage back = copy.ConvertToImage();
  EXPECT_EQ(back.GetSize(), wxSize(4, 3));
  EXPECT_EQ(wxColour(back.GetRed(2, 2), back.GetGreen(2, 2), back.GetBlue(2, 2)), wxColour(10, 20, 30));
  ASSERT_TRUE(back.HasAlpha());
  EXPECT_EQ(back.GetAlpha(1, 1), 77);
  EXPECT_FALSE(CopyBitmapPixels(wxNullBitmap).IsOk());
}

TEST_F(CanvasClipboard, UndoTakesThePasteAwayAndRedoPutsTheSameElementBack) {
  DragShape* original = Noted(details_, ShapeKind::Label, "orig", 10, 20, 60, 15);
  Canvas()->SelectOnly(original);
  Canvas()->CopySelected();
  const std::vector<ShapeState> before = State();
  Canvas()->SetPastePoint(wxPoint(50, 120));
  Canvas()->PasteAtCursor();
  DragShape* pasted = details_->shapes.back();
  const std::vector<ShapeState> after = State();
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  // A paste is one Added entry.
  EXPECT_EQ(Canvas()->undoStack.back().action, CanvasUndoAction::Added);

  Canvas()->SelectOnly(pasted);
  ASSERT_TRUE(Canvas()->Undo());
  EXPECT_EQ(State(), before);
  // After Undo removes the pasted element from its band, it no longer stays selected or focused.
  EXPECT_TRUE(Canvas()->selection.empty());
  EXPECT_EQ(Canvas()->focusedShape, nullptr);
  ASSERT_TRUE(Canvas()->Redo());
  EXPECT_EQ(State(), after);
  EXPECT_EQ(details_->shapes.back(), pasted);
  // Undone and replaced by a new edit: the history frees the pasted copy.
  ASSERT_TRUE(Canvas()->Undo());
  Canvas()->SelectOnly(original);
  // Moving the original with the arrow key is a new edit, which empties the redo stack.
  Key(WXK_RIGHT);
  EXPECT_TRUE(Canvas()->redoStack.empty());
  // Only the original is left.
  EXPECT_EQ(State().size(), 1u);
}

TEST_F(CanvasClipboard, CutMovesTheElementIntoTheClipboardAndUndoBringsItBack) {
  DragShape* keep = Noted(details_, ShapeKind::Label, "keep", 300, 0, 10, 10);
  DragShape* victim = Noted(details_, ShapeKind::Label, "victim", 10, 20, 60, 15);
  Canvas()->SelectOnly(victim);
  const int shown = host_.reportShown;
  // Cut takes the element out of its band into the slot and records one Removed entry. The host's
  // reportShown count rises by one.
  Command(CanvasCommandId::Cut);
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{keep}));
  EXPECT_EQ(host_.reportShown, shown + 1);
  EXPECT_TRUE(Canvas()->HasClipboardShape());
  EXPECT_EQ(Canvas()->focusedShape, nullptr);
  ASSERT_EQ(Canvas()->undoStack.size(), 1u);
  EXPECT_EQ(Canvas()->undoStack.back().action, CanvasUndoAction::Removed);
  EXPECT_TRUE(deleted_.empty());  // held by the Removed entry

  Canvas()->SetPastePoint(wxPoint(100, 180));
  Canvas()->PasteAtCursor();
  ASSERT_EQ(footer_->shapes.size(), 1u);
  EXPECT_EQ(footer_->shapes[0]->name, "victim");
  // The footer's top is at page y 158, so page (100, 180) becomes (100, 22).
  EXPECT_EQ(wxPoint(footer_->shapes[0]->x, footer_->shapes[0]->y), wxPoint(100, 22));

  ASSERT_TRUE(Canvas()->Undo());  // the paste
  // The cut element returns to the end of its band's list, after keep.
  ASSERT_TRUE(Canvas()->Undo());  // the cut
  EXPECT_TRUE(footer_->shapes.empty());
  EXPECT_EQ(details_->shapes, (std::vector<DragShape*>{keep, victim}));
  EXPECT_TRUE(deleted_.empty());
}

// When the subreport element is cut, its report moves from subReports to detachedSubreports and no
// undo entry is recorded. Pasting the element back does not reattach the report by name.
TEST_F(CanvasClipboard, CuttingTheOnlySubreportElementDetachesItsSubreport) {
  auto* sub = new Quorvel("Orders");
  sub->isSubreport = true;
  report_->subReports.push_back(sub);
  DragShape* element = AddShape(details_, ShapeKind::SubReport, "Orders", 10, 5, 200, 40);
  Canvas()->SelectOnly(element);
  Canvas()->CutSelected();
  EXPECT_TRUE(details_->shapes.empty());
  EXPECT_TRUE(report_->subReports.empty());
  EXPECT_EQ(report_->detachedSubreports, (std::vector<Quorvel*>{sub}));
  EXPECT_TRUE(Canvas()->undoStack.empty());

  Canvas()->SetPastePoint(wxPoint(10, 110));
  Canvas()->PasteAtCursor();
  ASSERT_EQ(details_->shapes.size(), 1u);
  EXPECT_EQ(details_->shapes[0]->name, "Orders");
  EXPECT_EQ(Canvas()->FindSubreportByName("Orders"), nullptr);
  EXPECT_TRUE(Canvas()->undoStack.empty());  // no Added entry for a subreport element
}

TEST_F(CanvasClipboard, WithoutAFocusedElementCopyAndCutKeepWhatTheClipboardHolds) {
  DragShape* original = Noted(details_, ShapeKind::Label, "orig", 10, 20, 60, 15);
  Canvas()->SelectOnly(original);
  Canvas()->CopySelected();
  const DragShape* held = Canvas()->clipboardShape;
  Canvas()->ClearSelection();
  // With no selection, Copy and Cut leave the slot as it was.
  Canvas()->CopySelected();
  Canvas()->CutSelected();
  EXPECT_EQ(Canvas()->clipboardShape, held);
  EXPECT_EQ(details_->shapes.size(), 1u);
  Canvas()->SetPastePoint(wxPoint(1, 1));
  // SetPastePoint moves the element held in the slot straight away, so the held pointer already
  // shows page (1, 1) as header y 1.
  EXPECT_EQ(wxPoint(held->x, held->y), wxPoint(1, 1));
}

TEST_F(CanvasClipboard, PasteBeyondTheImageBudgetIsRefusedAndKeepsTheClipboard) {
  // 10 x 10 pixels take 400 bytes; the budget here takes two such images.
  constexpr std::uint64_t kLimit = 1000;
  DragShape* image = Noted(details_, ShapeKind::Image, "photo", 10, 5, 40, 40);
  image->bitmap = SolidBitmap(*wxRED, 10, 10);
  Canvas()->SelectOnly(image);
  Canvas()->CopySelected();
  {
    // The first paste fits, since the original and its copy take 800 of the 1000 bytes.
    ImageBudgetScope tight(kLimit);
    Canvas()->SetPastePoint(wxPoint(100, 110));
    Canvas()->PasteAtCursor();
  }
  ASSERT_EQ(details_->shapes.size(), 2u);

  Canvas()->CopySelected();
  const std::vector<ShapeState> before = State();
  const std::size_t entries = Canvas()->undoStack.size();
  const int modified = host_.modifiedCount;
  SeenMessage seen;
  {
    ImageBudgetScope tight(kLimit);
    Canvas()->SetPastePoint(wxPoint(200, 110));
    // A third image would bring the total to 1200 bytes, so the paste is refused with a message.
    // wxTEST_DIALOG expects that dialog and answers it with TellMessage, which fills seen for the
    // checks below.
    wxTEST_DIALOG(Canvas()->PasteAtCursor(), TellMessage(&seen));
  }
  EXPECT_EQ(seen.shownCaption, "Message");
  EXPECT_EQ(seen.text, ImageBudgetMessage(kLimit));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Canvas()->undoStack.size(), entries);
  EXPECT_EQ(host_.modifiedCount, modified);
  // The refused element stays in the slot.
  EXPECT_TRUE(Canvas()->HasClipboardShape());

  // An element without an image always fits.
  DragShape plain(ShapeKind::Label, "plain", "", details_);
  ImageBudgetScope none(0);
  EXPECT_TRUE(PasteFitsImageBudget(*report_, plain, nullptr));
}

TEST_F(CanvasClipboard, SystemClipboardTextIsNeitherPastedNorReplaced) {
  // Text is put on the system clipboard first, so the paste below has something to ignore and the
  // copy something to overwrite.
  PutSystemText("plain text, no element");
  ASSERT_EQ(SystemText(), "plain text, no element");
  Noted(details_, ShapeKind::Label, "orig", 10, 20, 60, 15);
  const std::vector<ShapeState> before = State();
  const int modified = host_.modifiedCount;

  Canvas()->SetPastePoint(wxPoint(10, 120));  // empty clipboard: nothing to move
  // Both the menu command and the direct call are tried, and neither takes text from the system
  // clipboard.
  Command(CanvasCommandId::Paste);
  Canvas()->PasteAtCursor();
  EXPECT_EQ(State(), before);
  EXPECT_TRUE(Canvas()->undoStack.empty());
  EXPECT_EQ(host_.modifiedCount, modified);

  Canvas()->SelectOnly(details_->shapes[0]);
  Command(CanvasCommandId::Copy);
  Command(CanvasCommandId::Cut);
  // Copy and Cut fill only the canvas slot, so the system text is still there.
  EXPECT_EQ(SystemText(), "plain text, no element");
  EXPECT_TRUE(Canvas()->HasClipboardShape());
}

}  // namespace
}  // namespace canvastest
