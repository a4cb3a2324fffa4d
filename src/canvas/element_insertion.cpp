/*
 * Makes the element that a drop or a toolbox choice puts on the design page. BuildInsertedElement
 * maps a kind to a sized shape with its default texts. MyCanvas::InsertElement finds the section
 * under the drop point, asks for a file first for an image, and builds a matching subreport for a
 * subreport element. It then places the shape relative to its band. Each return after
 * SnapshotShapeList that adds nothing clears knownShapes.
 */
#include "canvas/element_insertion.h"

#include <algorithm>
#include <memory>

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "base/unique_name.h"
#include "canvas/canvas.h"
#include "canvas/message_box.h"
#include "images/report_image.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"

namespace {

// The box an inserted image is scaled down into, and the smallest side it keeps, in the units of
// an element's width and height.
constexpr int kImageBoxWidth = 180;
constexpr int kImageBoxHeight = 120;
constexpr int kImageMinSide = 40;

// Sets the size and hands back the same pointer, so constructing and sizing fit in one return.
DragShape* Sized(DragShape* shape, int width, int height) {
  shape->width = width;
  shape->height = height;
  return shape;
}

// Collects every name a new subreport must not take: live and detached subreports, and the names
// of subreport elements in all sections. Null entries are skipped and duplicates are simply added
// again.
void CollectSubreportNames(const Quorvel& report, wxArrayString* names) {
  for (const Quorvel* sub : report.subReports) {
    if (sub) names->Add(sub->name);
  }
  for (const Quorvel* sub : report.detachedSubreports) {
    if (sub) names->Add(sub->name);
  }
  for (const QuorvelSection* section : report.sections) {
    if (!section) continue;
    for (const DragShape* shape : section->shapes) {
      if (shape && shape->kind == ShapeKind::SubReport) names->Add(shape->name);
    }
  }
}

}  // namespace

// Only the request fields a kind uses are read, and an empty one is not refused: a "Parameters"
// drop with no parameter gives the text "{?}".
DragShape* BuildInsertedElement(const InsertionRequest& r, QuorvelSection* section, const wxString& subreportName) {
  const wxString& kind = r.kind;
  // The order of the comparisons is the order of the kind table.
  if (kind == "Frame") return Sized(new DragShape(ShapeKind::Frame, "wstawione", "ramka", section), 200, 50);
  if (kind == "Parameters") {
    const wxString text = "{?" + r.parameter + "}";
    return Sized(new DragShape(ShapeKind::ParamField, text, text, section), 200, 20);
  }
  if (kind == "Summaries") {
    // Unlike parameters and variables, a summary element is named by the bare summary and only its
    // text is braced: summary "Total" gives name "Total" and text "{#Total}".
    return Sized(new DragShape(ShapeKind::SumField, r.summary, "{#" + r.summary + "}", section), 200, 20);
  }
  if (kind == "Variables") {
    const wxString text = "{@" + r.variable + "}";
    return Sized(new DragShape(ShapeKind::VarField, text, text, section), 200, 20);
  }
  if (kind == "Label") return Sized(new DragShape(ShapeKind::Label, "Label", "Label", section), 200, 20);
  if (kind == "Chart") return Sized(new DragShape(ShapeKind::Chart, "Chart", "", section), 360, 220);
  if (kind == "Image") return nullptr;
  if (kind == "Barcode 1D") {
    // Barcodes are Label shapes told apart by their barcode type; the text is their default
    // content.
    DragShape* shape = Sized(new DragShape(ShapeKind::Label, "Barcode 1D", "123456789012", section), 220, 60);
    shape->barcode = BarcodeType::Code128;
    return shape;
  }
  if (kind == "Barcode 2D") {
    DragShape* shape = Sized(new DragShape(ShapeKind::Label, "Barcode 2D", "QR Code", section), 96, 96);
    shape->barcode = BarcodeType::QrCode;
    return shape;
  }
  if (kind == "Line") return Sized(new DragShape(ShapeKind::Line, "Line", "Horizontal", section), 200, 1);
  if (kind == "Database") {
    const wxString text = r.table + "." + r.column;
    DragShape* shape = Sized(new DragShape(ShapeKind::DataField, text, text, section), 200, 20);
    shape->table = r.table;
    shape->tableField = r.column;
    return shape;
  }
  if (kind == "Sub report") {
    return Sized(new DragShape(ShapeKind::SubReport, subreportName, "podraport", section), 200, 50);
  }
  return nullptr;
}

// Worked: 360 x 240 scales by min(0.5, 0.5) to 180 x 120. 400 x 50 scales by 0.45 to 180 x 22,
// which is raised to 180 x 40. 30 x 30 is not scaled and becomes 40 x 40.
wxSize FitInsertedImageSize(int w0, int h0) {
  double scale = 1.0;
  if (w0 > kImageBoxWidth || h0 > kImageBoxHeight) {
    // max(..., 1) keeps a zero side from dividing by zero; that side then comes out at 40.
    scale = std::min(static_cast<double>(kImageBoxWidth) / std::max(w0, 1),
                     static_cast<double>(kImageBoxHeight) / std::max(h0, 1));
  }
  return wxSize(std::max(kImageMinSide, static_cast<int>(w0 * scale)),
                std::max(kImageMinSide, static_cast<int>(h0 * scale)));
}

wxString UniqueSubreportName(const Quorvel& report) {
  wxArrayString names;
  CollectSubreportNames(report, &names);
  return MakeUniqueName("New subreport", names);
}

Quorvel* MakeInsertedSubreport(const wxString& name) {
  struct Standard {
    const char* name;
    std::int32_t kind;
    std::int32_t height;
  };
  static const Standard kSections[] = {
      {"RH", SectionKind::ReportHeader, 100},       {"PageHeader", SectionKind::PageHeader, 100},
      {"Details", SectionKind::Details, 50},        {"ReportFooter", SectionKind::ReportFooter, 100},
      {"PageFooter", SectionKind::PageFooter, 100},
  };
  auto* sub = new Quorvel(name);
  sub->isSubreport = true;
  for (const Standard& entry : kSections) {
    auto* section = new QuorvelSection(entry.name, entry.height, 0, entry.kind, true, 0,
                                       wxColour(255, 255, 255, wxALPHA_OPAQUE), wxEmptyString, wxEmptyString);
    section->isDetails = entry.kind == SectionKind::Details;
    sub->sections.push_back(section);
  }
  return sub;
}

void MyCanvas::InsertElement(const wxPoint& windowPoint, const wxString& kind, const wxString& table,
                             const wxString& column, const wxString& variable, const wxString& parameter,
                             const wxString& summary) {
  if (!report) return;
  SnapshotShapeList();
  const wxPoint p = DeviceToLogical(windowPoint);
  // Sections are laid out before the hit test so that it uses positions laid out now.
  LayoutSections();
  QuorvelSection* section = SectionAtPoint(p);
  if (!section) {
    knownShapes.clear();
    return;
  }
  // The element's y is relative to its band. A drop at logical y 130 into a band whose top plus
  // canvas offset is 100 puts it at y 30, while x stays the logical x.
  const int bandTop = section->top + section->canvasOffset;

  const InsertionRequest request{kind, table, column, variable, parameter, summary};
  DragShape* shape = nullptr;
  Quorvel* subreport = nullptr;
  if (kind == "Image") {
    wxFileDialog dialog(this, "Select image", wxEmptyString, wxEmptyString, ImageFileWildcard(),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) {
      knownShapes.clear();
      return;
    }
    const wxString path = dialog.GetPath();
    auto image = std::make_unique<DragShape>(ShapeKind::Image, wxFileName(path).GetFullName(), wxEmptyString,
                                             section);
    // Alpha 0: the image element has no visible background of its own.
    image->backgroundColor = wxColour(0, 0, 0, 0);
    wxString error;
    // On a load failure the error is shown and the unique_ptr frees the unfinished shape.
    if (!image->LoadImageFile(path, &error, report)) {
      knownShapes.clear();
      ShowMessageBox(this, error);
      return;
    }
    const wxBitmap& bitmap = image->GetBitmap();
    // An image loaded without a valid bitmap is still sized, as for 160 x 120, which fits the box
    // and stays 160 x 120.
    const wxSize size = bitmap.IsOk() ? FitInsertedImageSize(bitmap.GetWidth(), bitmap.GetHeight())
                                      : FitInsertedImageSize(160, 120);
    image->width = size.x;
    image->height = size.y;
    shape = image.release();
  } else if (kind == "Sub report") {
    // The one name goes both to the element and to the new subreport, and that shared name is how
    // the element names it.
    const wxString name = UniqueSubreportName(*report);
    shape = BuildInsertedElement(request, section, name);
    subreport = MakeInsertedSubreport(name);
  } else {
    shape = BuildInsertedElement(request, section, wxEmptyString);
  }
  if (!shape) {
    knownShapes.clear();
    return;
  }

  shape->x = p.x;
  shape->y = p.y - bandTop;
  section->shapes.push_back(shape);
  // A subreport element gets no history entry: Undo must not take it away
  // from the subreport it names.
  if (subreport) report->subReports.push_back(subreport);
  RecordAddedShapes();
  MarkReportModified();
  Refresh(true);
}
